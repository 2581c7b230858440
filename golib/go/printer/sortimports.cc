// Import sorting: the runs of import lines of each parenthesised import declaration, each
// sorted by path, name and comment, duplicates dropped (their lines merged away so that no
// blank line is left), and the comments of each import moved with it.
#include "golib/go/printer/printer.h"
#include "golib/strconv/strconv.h"

#include <algorithm>
#include <map>

namespace golib::ast {
namespace {

int LineAt(const token::FileSet& fset, token::Pos p) {
  return fset.PositionFor(p, false).Line;
}

std::string ImportPathOf(const Spec* s) {
  auto [path, err] = strconv::Unquote(static_cast<const ImportSpec*>(s)->Path->Value);
  return err ? std::string() : path;
}

std::string ImportNameOf(const Spec* s) {
  const Ident* n = static_cast<const ImportSpec*>(s)->Name;
  return n ? std::string(n->Name) : std::string();
}

std::string ImportCommentOf(const Spec* s) {
  const CommentGroup* c = static_cast<const ImportSpec*>(s)->Comment;
  return c ? c->Text() : std::string();
}

bool Collapse(const Spec* prev, const Spec* next) {
  if (ImportPathOf(next) != ImportPathOf(prev) || ImportNameOf(next) != ImportNameOf(prev))
    return false;
  return static_cast<const ImportSpec*>(prev)->Comment == nullptr;
}

std::vector<Spec*> SortSpecs(token::FileSet& fset, File* f, std::vector<Spec*> specs) {
  if (specs.size() <= 1)
    return specs;
  struct Span {
    token::Pos start, end;
  };
  std::vector<Span> pos;
  for (const Spec* s : specs)
    pos.push_back({s->Pos(), s->End()});

  // The comments from the start of the first import's line to the end of the last one's.
  token::File* file = fset.FileOf(pos.front().start);
  if (!file)
    return specs;
  token::Pos beg = file->GetPos(file->LineStart(LineAt(fset, pos.front().start)));
  int last_line = LineAt(fset, pos.back().end);
  token::Pos end = last_line == file->LineCount() ? pos.back().end
                                                  : file->GetPos(file->LineStart(last_line + 1));
  size_t first = f->Comments.size();
  long last = -1;
  for (size_t i = 0; i < f->Comments.size(); ++i) {
    const CommentGroup* g = f->Comments[i];
    if (g->End() >= end)
      break;
    if (beg <= g->Pos()) {
      first = std::min(first, i);
      last = std::max(last, static_cast<long>(i));
    }
  }
  std::vector<CommentGroup*> comments;
  if (last >= 0)
    comments.assign(f->Comments.begin() + static_cast<long>(first), f->Comments.begin() + last + 1);

  // Each comment goes with the import that starts last before it.
  std::map<const Spec*, std::vector<CommentGroup*>> import_comments;
  size_t index = 0;
  for (CommentGroup* g : comments) {
    while (index + 1 < specs.size() && pos[index + 1].start <= g->Pos())
      ++index;
    import_comments[specs[index]].push_back(g);
  }

  std::stable_sort(specs.begin(), specs.end(), [](const Spec* a, const Spec* b) {
    std::string ap = ImportPathOf(a), bp = ImportPathOf(b);
    if (ap != bp)
      return ap < bp;
    std::string an = ImportNameOf(a), bn = ImportNameOf(b);
    if (an != bn)
      return an < bn;
    return ImportCommentOf(a) < ImportCommentOf(b);
  });

  std::vector<Spec*> deduped;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (i == specs.size() - 1 || !Collapse(specs[i], specs[i + 1])) {
      deduped.push_back(specs[i]);
    } else {
      token::Pos p = specs[i]->Pos();
      if (token::File* pf = fset.FileOf(p))
        pf->MergeLine(LineAt(fset, p));
    }
  }
  specs = std::move(deduped);

  // The sorted imports take the places of the first ones, in order; comments follow.
  for (size_t i = 0; i < specs.size(); ++i) {
    auto* s = static_cast<ImportSpec*>(specs[i]);
    if (s->Name)
      s->Name->NamePos = pos[i].start;
    s->Path->ValuePos = pos[i].start;
    s->EndPos = pos[i].end;
    for (CommentGroup* g : import_comments[s])
      for (Comment* c : g->List)
        c->Slash = pos[i].end;
  }
  // The file's comment list stays in source order.
  std::stable_sort(
      f->Comments.begin(), f->Comments.end(),
      [](const CommentGroup* a, const CommentGroup* b) { return a->Pos() < b->Pos(); });
  return specs;
}

} // namespace

void SortImports(token::FileSet& fset, File* f) {
  for (Decl* d : f->Decls) {
    auto* g = d->Kind() == NodeKind::GenDecl ? static_cast<GenDecl*>(d) : nullptr;
    if (!g || g->Tok != token::Token::IMPORT)
      break; // imports come first
    if (!token::IsValid(g->Lparen))
      continue;
    std::vector<Spec*> specs;
    size_t i = 0;
    for (size_t j = 0; j < g->Specs.size(); ++j) {
      if (j > i && LineAt(fset, g->Specs[j]->Pos()) > 1 + LineAt(fset, g->Specs[j - 1]->End())) {
        auto run = SortSpecs(fset, f,
                             std::vector<Spec*>(g->Specs.begin() + static_cast<long>(i),
                                                g->Specs.begin() + static_cast<long>(j)));
        specs.insert(specs.end(), run.begin(), run.end());
        i = j;
      }
    }
    auto run = SortSpecs(
        fset, f, std::vector<Spec*>(g->Specs.begin() + static_cast<long>(i), g->Specs.end()));
    specs.insert(specs.end(), run.begin(), run.end());
    g->Specs.assign(specs.begin(), specs.end()); // no longer than before: nothing grows
    // Dropped duplicates may leave a blank line before the parenthesis.
    if (!g->Specs.empty()) {
      int last_line = LineAt(fset, g->Specs.back()->Pos());
      int rparen_line = LineAt(fset, g->Rparen);
      token::File* file = fset.FileOf(g->Rparen);
      while (file && rparen_line > last_line + 1) {
        --rparen_line;
        file->MergeLine(rparen_line);
      }
    }
  }
}

} // namespace golib::ast
