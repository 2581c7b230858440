// Synopses and examples.
#include "golib/go/doc/doc.h"

#include "golib/strings/strings.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <cctype>

namespace golib::doc {

namespace {

// Line ends count as blanks, which lets Synopsis join wrapped lines and end a sentence at a line's
// end.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool HasPrefixFold(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && strings::EqualFold(s.substr(0, prefix.size()), prefix);
}

// Whether name is prefix alone or continues with something other than a lower-case letter.
bool IsExampleName(std::string_view name) {
  constexpr std::string_view prefix = "Example";
  if (name.substr(0, prefix.size()) != prefix)
    return false;
  // The bare name is an example too, and the decoding below needs at least one byte.
  if (name.size() == prefix.size())
    return true;
  // A whole rune is decoded so that non-ASCII letters are judged as well. "ExampleT_lines" passes,
  // "Examplelower" does not.
  auto d = utf8::DecodeRuneInString(name.substr(prefix.size()));
  return !unicode::IsLower(d.r);
}

} // namespace

// Narrows one view in steps, to the first paragraph and then to its first sentence, and copies
// only at the end while collapsing white space.
std::string Synopsis(std::string_view text) {
  // The first paragraph.
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  text.remove_prefix(i);
  // A line holding only blanks also ends the paragraph, so blanks after each newline are skipped
  // before looking for the next one.
  for (size_t p = 0; (p = text.find('\n', p)) != std::string_view::npos; ++p) {
    size_t q = p + 1;
    while (q < text.size() && (text[q] == ' ' || text[q] == '\t' || text[q] == '\r'))
      ++q;
    if (q < text.size() && text[q] == '\n') {
      text = text.substr(0, p);
      break;
    }
  }
  // The first sentence of it.
  for (size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    if (c != '.' && c != '?' && c != '!')
      continue;
    // The mark in "1.2" ends nothing, while one at the very end of the text does.
    if (k + 1 < text.size() && !IsBlank(text[k + 1]))
      continue;
    // In "by J. Smith" the J follows a blank, so its period is passed over; in "NASA." the A
    // follows a letter, so the sentence ends. The k tests come first to keep both look-backs
    // inside the text.
    bool initial = c == '.' && k >= 1 && std::isupper(static_cast<unsigned char>(text[k - 1])) &&
                   (k == 1 || IsBlank(text[k - 2]));
    if (initial)
      continue;
    text = text.substr(0, k + 1);
    break;
  }
  std::string out;
  bool space = false;
  for (char c : text) {
    if (IsBlank(c)) {
      // The blank is only noted here and written before the next character, so none leads or
      // trails.
      space = !out.empty();
      continue;
    }
    if (space)
      out += ' ';
    space = false;
    out += c;
  }
  for (std::string_view notice : {"copyright", "all rights", "author"})
    if (HasPrefixFold(out, notice))
      return "";
  return out;
}

std::vector<Example> Examples(const std::vector<ast::File*>& files) {
  std::vector<Example> out;
  for (ast::File* f : files) {
    if (!f)
      continue;
    for (ast::Decl* d : f->Decls) {
      if (d->Kind() != ast::NodeKind::FuncDecl)
        continue;
      auto* fn = static_cast<ast::FuncDecl*>(d);
      if (fn->Recv || !fn->Name || !fn->Body || !IsExampleName(fn->Name->Name))
        continue;
      if ((fn->Type->Params && fn->Type->Params->NumFields() != 0) ||
          (fn->Type->Results && fn->Type->Results->NumFields() != 0) || fn->Type->TypeParams)
        continue;
      Example ex;
      ex.Name = fn->Name->Name.substr(7);
      ex.Doc = fn->Doc ? fn->Doc->Text() : "";
      ex.Code = fn->Body;
      // Taken before the push, this is the example's index in the result, running on across files;
      // skipped functions leave no gap.
      ex.Order = static_cast<int>(out.size());
      // The last comment group inside the body.
      const ast::CommentGroup* last = nullptr;
      // There is no early exit: comments are in source order, so the last match wins and a later
      // comment hides an earlier "Output:".
      for (const ast::CommentGroup* g : f->Comments)
        if (g->Pos() >= fn->Body->Pos() && g->End() <= fn->Body->End())
          last = g;
      if (last) {
        std::string text = last->Text();
        std::string_view t = text;
        while (!t.empty() && IsBlank(t.front()))
          t.remove_prefix(1);
        bool unordered = HasPrefixFold(t, "unordered output:");
        if (unordered || HasPrefixFold(t, "output:")) {
          // The lengths of the two markers just matched, "unordered output:" and "output:".
          t.remove_prefix(unordered ? 17 : 7);
          while (!t.empty() && t.front() == ' ')
            t.remove_prefix(1);
          // Just one line end goes, so further lines keep their layout.
          if (!t.empty() && t.front() == '\n')
            t.remove_prefix(1);
          ex.Output = std::string(t);
          ex.Unordered = unordered;
          ex.HasOutput = true;
          ex.EmptyOutput = ex.Output.empty();
        }
      }
      out.push_back(std::move(ex));
    }
  }
  return out;
}

} // namespace golib::doc
