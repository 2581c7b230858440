// The parse trees of templates (internal to golib/text/template).
#pragma once

#include "golib/errors/errors.h"
#include "golib/reflect/reflect.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::template_::parse {

using reflect::Value;

struct Pipe;
struct List;

// An operand of a command.
struct Arg {
  enum class Kind { Dot, Field, Variable, Identifier, Pipe, Chain, String, Number, Bool, Nil };
  Kind kind;
  size_t pos = 0;
  std::string text;                // source text, for messages
  std::string name;                // variable or function name
  std::vector<std::string> fields; // the field chain after a variable, a dot or a pipe
  std::unique_ptr<Pipe> pipe;      // Pipe and Chain
  Value constant;                  // String, Number, Bool
};

struct Command {
  size_t pos = 0;
  std::vector<Arg> args;
};

struct Pipe {
  size_t pos = 0;
  bool assign = false; // "=" rather than ":="
  std::vector<std::string> vars;
  std::vector<Command> cmds;
};

struct Node {
  enum class Kind { Text, Action, If, Range, With, Template, Break, Continue };
  Node(Kind k, size_t p) : kind(k), pos(p) {}
  Kind kind;
  size_t pos = 0;
  std::string text;            // Text; the called name for Template
  std::unique_ptr<Pipe> pipe;  // Action, If, Range, With, Template (may be null)
  std::unique_ptr<List> list;  // If, Range, With
  std::unique_ptr<List> else_; // If, Range, With
};

struct List {
  std::vector<Node> nodes;
};

struct Tree {
  std::string name;
  std::string source; // the whole text, for line numbers
  std::unique_ptr<List> root;
  // "template:NAME:LINE:COL" of a position.
  std::string location(size_t pos) const;
};

// Parses text into trees: the first under name, one per {{define}} and {{block}}. Names of
// functions are checked against funcs and the predefined ones.
error Parse(std::string_view name, std::string_view text,
            const std::map<std::string, reflect::FuncInfo, std::less<>>& funcs,
            std::map<std::string, std::unique_ptr<Tree>, std::less<>>& trees);

bool IsBuiltin(std::string_view name);

} // namespace golib::template_::parse
