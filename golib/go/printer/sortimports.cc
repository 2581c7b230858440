// Import sorting: the runs of import lines of each parenthesised import declaration, each
// sorted by path, name and comment, duplicates dropped (their lines merged away so that no
// blank line is left), and the comments of each import moved with it.
#include "golib/go/printer/printer.h"
#include "golib/strconv/strconv.h"

#include <algorithm>
#include <span>

namespace golib::ast {
namespace {

// Lines of positions that come in order, a line or a few apart (the imports of a file): found
// by stepping from the line found last, as token::File::PositionFor would give them.
class Lines {
public:
  explicit Lines(const token::FileSet& fset) : fset_(fset) {}
  int At(token::Pos p) {
    if (!file_ || p < file_->Base() || p > file_->Base() + file_->Size()) {
      file_ = fset_.FileOf(p);
      line_ = 1;
      if (!file_)
        return 0;
    }
    int offset = p - file_->Base();
    int n = file_->LineCount(); // fewer once lines are merged
    line_ = std::min(line_, n);
    while (line_ > 1 && file_->LineStart(line_) > offset)
      --line_;
    while (line_ < n && file_->LineStart(line_ + 1) <= offset)
      ++line_;
    return line_;
  }

private:
  const token::FileSet& fset_;
  const token::File* file_ = nullptr;
  int line_ = 1;
};

std::string ImportPathOf(const Spec* s) {
  auto [path, err] = strconv::Unquote(static_cast<const ImportSpec*>(s)->Path->Value);
  return err ? std::string() : path;
}

// The comment that moves with an import: its line comment, unless that is the comment left
// where it is (one that runs past the import's line at the end of a run).
const CommentGroup* MovingCommentOf(const Spec* s, const CommentGroup* left) {
  const CommentGroup* c = static_cast<const ImportSpec*>(s)->Comment;
  return c == left ? nullptr : c;
}

// What imports sort by: the path, unquoted, then the name, then the comment's text (taken
// only for imports of the same path and name). A path that is plain ASCII between double
// quotes is its literal's text.
struct ImportKey {
  Spec* spec;
  size_t index; // in source order
  std::string_view path, name;
  std::string unquoted; // a path that needs unquoting

  explicit ImportKey(Spec* s, size_t i) : spec(s), index(i) {
    auto* is = static_cast<const ImportSpec*>(s);
    std::string_view lit = is->Path->Value;
    bool plain = lit.size() >= 2 && lit.front() == '"' && lit.back() == '"';
    for (size_t k = 1; plain && k + 1 < lit.size(); ++k) {
      auto c = static_cast<unsigned char>(lit[k]);
      plain = c < 0x80 && c != '\\' && c != '"' && c != '\n';
    }
    if (plain)
      path = lit.substr(1, lit.size() - 2);
    else
      unquoted = ImportPathOf(s);
    if (is->Name)
      name = is->Name->Name;
  }
  std::string_view Path() const { return path.data() ? path : std::string_view(unquoted); }
};

bool Less(const ImportKey& a, const ImportKey& b, const CommentGroup* left) {
  if (a.Path() != b.Path())
    return a.Path() < b.Path();
  if (a.name != b.name)
    return a.name < b.name;
  const CommentGroup* ca = MovingCommentOf(a.spec, left);
  const CommentGroup* cb = MovingCommentOf(b.spec, left);
  return (ca ? ca->Text() : std::string()) < (cb ? cb->Text() : std::string());
}

// Whether next, which follows prev after sorting, is prev again: it goes.
bool Collapse(const ImportKey& prev, const ImportKey& next, const CommentGroup* left) {
  if (next.Path() != prev.Path() || next.name != prev.name)
    return false;
  return MovingCommentOf(prev.spec, left) == nullptr;
}

// Sorts one run of imports (lines with no blank line between) and appends it to out.
// close is the position of the declaration's closing parenthesis.
void SortSpecs(token::FileSet& fset, Lines& lines, File* f, std::span<Spec* const> specs,
               token::Pos close, std::vector<Spec*>& out) {
  if (specs.size() <= 1) {
    out.insert(out.end(), specs.begin(), specs.end());
    return;
  }
  struct Span {
    token::Pos start, end;
  };
  std::vector<Span> pos;
  pos.reserve(specs.size());
  for (const Spec* s : specs)
    pos.push_back({s->Pos(), s->End()});

  // The comments from the start of the first import's line to the end of the last one's.
  token::File* file = fset.FileOf(pos.front().start);
  if (!file) {
    out.insert(out.end(), specs.begin(), specs.end());
    return;
  }
  // An import over two lines (a "." name with its path on the next one) is printed on one:
  // its place is made one line, so that the import sorted into it and that import's
  // comments stand on one line too.
  for (const Span& p : pos)
    for (int line = lines.At(p.start); lines.At(p.end) > line;)
      file->MergeLine(line);
  token::Pos beg = file->GetPos(file->LineStart(lines.At(pos.front().start)));
  int last_line = lines.At(pos.back().end);
  token::Pos end = last_line == file->LineCount() ? pos.back().end
                                                  : file->GetPos(file->LineStart(last_line + 1));
  // A comment an earlier run moved to the end of its import's place may reach past this
  // run's start, even past its end (a long comment moved down a line over short ones): it
  // starts before beg and is not this run's, and the comments after it still are. A comment
  // that starts on the last import's line and ends past it (trailing) stays where it is.
  size_t first = f->Comments.size(), last = first;
  CommentGroup* trailing = nullptr;
  for (size_t i = 0; i < f->Comments.size(); ++i) {
    CommentGroup* g = f->Comments[i];
    if (g->Pos() >= end)
      break;
    if (beg <= g->Pos() && g->End() >= end) {
      trailing = g;
      break;
    }
    if (beg <= g->Pos()) {
      first = std::min(first, i);
      last = i + 1;
    }
  }

  // Each comment goes with the import that starts last before it: those of the import at
  // source index k are comments[owned[k].first, owned[k].second).
  std::span<CommentGroup* const> comments;
  if (first < last)
    comments = std::span(f->Comments).subspan(first, last - first);
  std::vector<std::pair<size_t, size_t>> owned(specs.size(), {0, 0});
  size_t index = 0;
  for (size_t k = 0; k < comments.size(); ++k) {
    while (index + 1 < specs.size() && pos[index + 1].start <= comments[k]->Pos())
      ++index;
    if (owned[index].first == owned[index].second)
      owned[index].first = k;
    owned[index].second = k + 1;
  }

  // A line comment prints without the blanks at its end, and an import sorts by its
  // comment as printed: "//line " reads as a directive, which a comment's text leaves out,
  // and "//line" does not.
  for (Spec* sp : specs)
    if (CommentGroup* g = static_cast<ImportSpec*>(sp)->Comment)
      for (Comment* c : g->List) {
        std::string_view t = c->Text;
        if (!t.starts_with("//"))
          continue;
        size_t n = t.find_last_not_of(" \t\n\r\f\v");
        if (n + 1 < t.size())
          c->Text = t.substr(0, n + 1);
      }

  std::vector<ImportKey> keys;
  keys.reserve(specs.size());
  for (size_t i = 0; i < specs.size(); ++i)
    keys.emplace_back(specs[i], i);
  // What an import sorts by and whether it is dropped as a duplicate go by the comment that
  // moves with it, which is what the printed text shows beside it.
  auto less = [trailing](const ImportKey& a, const ImportKey& b) { return Less(a, b, trailing); };
  if (!std::is_sorted(keys.begin(), keys.end(), less))
    std::stable_sort(keys.begin(), keys.end(), less);

  std::vector<const ImportKey*> kept;
  kept.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i == keys.size() - 1 || !Collapse(keys[i], keys[i + 1], trailing)) {
      kept.push_back(&keys[i]);
    } else {
      token::Pos p = keys[i].spec->Pos();
      if (token::File* pf = fset.FileOf(p))
        pf->MergeLine(lines.At(p));
    }
  }

  // The sorted imports take the places of the first ones, in order; comments follow.
  for (size_t i = 0; i < kept.size(); ++i) {
    auto* s = static_cast<ImportSpec*>(kept[i]->spec);
    if (s->Name)
      s->Name->NamePos = pos[i].start;
    s->Path->ValuePos = pos[i].start;
    s->EndPos = pos[i].end;
    // A comment at the end of the place is printed before what follows it, unless that is
    // the closing parenthesis itself (as in `"a")`): there it goes a byte in, or it would
    // follow the parenthesis.
    auto [from, to] = owned[kept[i]->index];
    token::Pos at = pos[i].end == close ? pos[i].end - 1 : pos[i].end;
    for (size_t k = from; k < to; ++k)
      for (Comment* c : comments[k]->List)
        c->Slash = at;
    out.push_back(s);
  }
  // The comments moved to the last place may now reach into a comment left after it: that
  // one follows them, so that it prints after them as it did before.
  if (trailing && first < last) {
    token::Pos reach = token::NoPos;
    for (const CommentGroup* g : comments)
      reach = std::max(reach, g->End());
    if (reach > trailing->Pos() && reach < close) {
      int delta = reach - trailing->Pos();
      for (Comment* c : trailing->List)
        c->Slash += delta;
    }
  }
  // The file's comment list stays in source order.
  auto before = [](const CommentGroup* a, const CommentGroup* b) { return a->Pos() < b->Pos(); };
  if (!std::is_sorted(f->Comments.begin(), f->Comments.end(), before))
    std::stable_sort(f->Comments.begin(), f->Comments.end(), before);
}

} // namespace

void SortImports(token::FileSet& fset, File* f) {
  Lines lines(fset);
  std::vector<Spec*> specs;
  for (Decl* d : f->Decls) {
    auto* g = d->Kind() == NodeKind::GenDecl ? static_cast<GenDecl*>(d) : nullptr;
    if (!g || g->Tok != token::Token::IMPORT)
      break; // imports come first
    if (!token::IsValid(g->Lparen))
      continue;
    specs.clear();
    std::span<Spec* const> all = g->Specs;
    size_t i = 0;
    for (size_t j = 0; j < all.size(); ++j) {
      if (j > i && lines.At(all[j]->Pos()) > 1 + lines.At(all[j - 1]->End())) {
        SortSpecs(fset, lines, f, all.subspan(i, j - i), g->Rparen, specs);
        i = j;
      }
    }
    SortSpecs(fset, lines, f, all.subspan(i), g->Rparen, specs);
    g->Specs.assign(specs.begin(), specs.end()); // no longer than before: nothing grows
    // Dropped duplicates may leave a blank line before the parenthesis.
    if (!g->Specs.empty()) {
      int last_line = lines.At(g->Specs.back()->Pos());
      int rparen_line = lines.At(g->Rparen);
      token::File* file = fset.FileOf(g->Rparen);
      while (file && rparen_line > last_line + 1) {
        --rparen_line;
        file->MergeLine(rparen_line);
      }
    }
  }
}

} // namespace golib::ast
