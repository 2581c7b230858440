// Go's text/template over record descriptions (golib/reflect): text and actions, fields,
// methods and map keys, pipelines, parenthesised arguments, variables, if/else/else if,
// range (lists, maps in key order, integers) with else, break and continue, with,
// define/template/block, comments and the trim markers "{{-" and "-}}"; the predefined
// functions and functions added by the caller. Values print as fmt's %v.
//
// The namespace is golib::template_ because "template" is a C++ keyword.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/reflect/reflect.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace golib::template_ {

using reflect::FuncInfo;
using reflect::MakeFunc;
using reflect::Value;

// Functions by name; each is a reflect::MakeFunc of a C++ callable.
using FuncMap = std::map<std::string, FuncInfo, std::less<>>;

namespace parse {
struct Tree;
}

// An execution failure: the template, the position and the failing action.
class ExecError : public ErrorValue {
public:
  ExecError(std::string name, std::string msg, error err = nullptr)
      : Name(std::move(name)), msg_(std::move(msg)), err_(std::move(err)) {}
  std::string Error() const override { return msg_; }
  std::string_view TypeName() const override { return "template.ExecError"; }
  std::vector<error> Unwraps() const override;

  std::string Name;
  std::string msg_;
  error err_;
};

class Template {
public:
  explicit Template(std::string name);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  const std::string& Name() const { return name_; }

  // Adds functions; they must be added before the text that calls them is parsed.
  Template& Funcs(const FuncMap& funcs);
  // Parses text as the body of this template; {{define}} adds named templates beside it.
  error Parse(std::string_view text);

  // Runs the template with data as dot. The output goes to out (appended) or to w, whose
  // write errors are returned as they are.
  error Execute(std::string& out, const Value& data) const;
  error Execute(io::Writer& w, const Value& data) const;
  error ExecuteTemplate(std::string& out, std::string_view name, const Value& data) const;
  template <typename T> error Execute(std::string& out, const T& data) const {
    return Execute(out, Value::Ref(data));
  }
  template <typename T> error Execute(io::Writer& w, const T& data) const {
    return Execute(w, Value::Ref(data));
  }

  // Whether a template of that name was defined.
  bool Has(std::string_view name) const;

  // Internal: the parsed trees and the function table.
  const FuncMap& funcs() const { return funcs_; }
  const parse::Tree* lookup(std::string_view name) const;

private:
  error execute(std::string& out, io::Writer* w, std::string_view name, const Value& data) const;

  std::string name_;
  FuncMap funcs_;
  std::map<std::string, std::unique_ptr<parse::Tree>, std::less<>> trees_;
};

// Escapes for HTML and JavaScript text and for URL queries, as the functions html, js and
// urlquery do.
std::string HTMLEscapeString(std::string_view s);
std::string JSEscapeString(std::string_view s);
std::string QueryEscape(std::string_view s);

} // namespace golib::template_
