// The dump walks every node generically through the field descriptions.
#include "golib/go/ast/dump.h"

#include "golib/go/ast/fields.h"
#include "golib/strconv/strconv.h"

#include <algorithm>

namespace golib::ast {
namespace {

class Dumper {
public:
  Dumper(const token::FileSet& fset, DumpOptions opts) : fset_(fset), opts_(opts) {}

  std::string out;

  // Writes one line for the node, indented two spaces per depth, then recurses into its children
  // in field order at depth + 1. A non-empty label names the parent's field, with an index for
  // list elements.
  void Node(const ast::Node* n, const std::string& label, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    if (!label.empty())
      out += label + ": ";
    out += KindName(n->Kind());
    auto fields = Fields(n->Kind());
    // A separate pass over the fields puts the scalars on the node's own line before the first
    // child starts a new one.
    for (const auto& f : fields)
      Scalar(f, n);
    out += '\n';
    for (const auto& f : fields) {
      if (f.tag == FieldTag::Node || f.tag == FieldTag::Ident) {
        // A null child gets no line at all.
        if (const ast::Node* c = GetNode(f, n))
          Node(c, std::string(f.name), depth + 1);
      } else if (f.tag == FieldTag::NodeList && (f.walked || f.name == "Comments")) {
        size_t len = ListLen(f, n);
        for (size_t i = 0; i < len; ++i)
          Node(ListAt(f, n, i), std::string(f.name) + "[" + std::to_string(i) + "]", depth + 1);
      }
    }
  }

private:
  // Gives "line:column", or "-" when positions are switched off or p is not valid.
  std::string Pos(token::Pos p) const {
    if (!opts_.positions || !token::IsValid(p))
      return "-";
    token::Position pos = fset_.PositionOf(p);
    std::string s = std::to_string(pos.Line) + ":" + std::to_string(pos.Column);
    const token::File* f = fset_.FileOf(p);
    // The file name is added only if the resolved position names another file than the one holding
    // p, giving for example "a.go:3:1".
    if (f && pos.Filename != f->Name())
      s = pos.Filename + ":" + s;
    return s;
  }

  // Appends " name=value" to the current line. Cases that break get printed; those that return
  // leave no trace of the field.
  void Scalar(const FieldDesc& f, const ast::Node* n) {
    std::string v;
    switch (f.tag) {
    case FieldTag::Pos:
      // The ast:: qualifier is needed because plain Scalar would find this method instead of the
      // namespace's template.
      v = Pos(ast::Scalar<token::Pos>(f, n));
      break;
    case FieldTag::Token:
      v = token::String(ast::Scalar<token::Token>(f, n));
      break;
    case FieldTag::String:
      v = strconv::Quote(ast::Scalar<ast::TextView>(f, n));
      break;
    case FieldTag::Bool:
      v = ast::Scalar<bool>(f, n) ? "true" : "false";
      break;
    case FieldTag::Int:
      // Fields tagged Int are read as ChanDir, so one of another type would need its own handling
      // here.
      v = std::to_string(static_cast<int>(ast::Scalar<ChanDir>(f, n)));
      break;
    case FieldTag::Object: {
      if (!opts_.objects)
        return;
      const Object* obj = ast::Scalar<Object*>(f, n);
      if (!obj)
        return;
      // The object is summed up as kind, name and position, without descending into it.
      v = std::string(ObjKindName(obj->Kind)) + " " + std::string(obj->Name) + "@" +
          Pos(obj->Pos());
      break;
    }
    case FieldTag::Scope: {
      if (!opts_.objects)
        return;
      const Scope* s = ast::Scalar<Scope*>(f, n);
      if (!s)
        return;
      std::vector<std::string> names;
      for (const auto& [name, obj] : s->Objects)
        names.push_back(name);
      // Sorted so that the output does not depend on the iteration order of Objects.
      std::sort(names.begin(), names.end());
      v = "{";
      for (size_t i = 0; i < names.size(); ++i)
        v += (i ? " " : "") + names[i];
      v += "}";
      break;
    }
    case FieldTag::NodeList:
      // The elements are cast to Ident unchecked, so this list must hold nothing else.
      if (f.name == "Unresolved" && opts_.objects) {
        v = "[";
        size_t len = ListLen(f, n);
        for (size_t i = 0; i < len; ++i)
          v += std::string(i ? " " : "") +
               std::string(static_cast<const Ident*>(ListAt(f, n, i))->Name);
        v += "]";
        break;
      }
      if (f.name == "Imports") {
        v = std::to_string(ListLen(f, n));
        break;
      }
      return;
    default:
      return;
    }
    out += ' ';
    out += f.name;
    out += '=';
    out += v;
  }

  // Held by reference, so the file set must outlive the dumper.
  const token::FileSet& fset_;
  DumpOptions opts_;
};

} // namespace

std::string Dump(const token::FileSet& fset, const Node* n, DumpOptions opts) {
  // Only a null root prints "nil".
  if (!n)
    return "nil\n";
  Dumper d(fset, opts);
  d.Node(n, "", 0);
  // A member is not moved implicitly on return, so the explicit move avoids copying the text.
  return std::move(d.out);
}

} // namespace golib::ast
