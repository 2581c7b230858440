// Template execution: walks a parse tree with dot and the variables, evaluating pipelines
// over described values. Failures unwind as exceptions inside this file only and leave
// Execute as error values naming the template, the position and the action.
#include "golib/text/template/template.h"

#include "golib/fmt/fmt.h"
#include "golib/text/template/parse.h"

#include <algorithm>

namespace golib::template_ {

using parse::Arg;
using parse::Command;
using parse::List;
using parse::Node;
using parse::Pipe;
using parse::Tree;
using reflect::Kind;

namespace builtin {
// In funcs.cc: the predefined functions other than and, or and call.
Result<Value> Call(std::string_view name, std::span<const Value> args);
} // namespace builtin

namespace {

// Bounds the C++ recursion through walk and run: the 1001st nested call fails with an error, so a
// template that calls itself does not run the stack out.
constexpr int kMaxDepth = 1000; // nested {{template}} calls
// Compared after an append, so the buffer can grow past it by the length of one piece.
constexpr size_t kFlushSize = 4096;

// Carries an error from any depth of the walk up to Template::execute, which catches it and
// returns err.
struct exec_failure {
  error err;
};

// How a walk ended. brk and cont travel up through walk_list and any enclosing if or with until
// walk_range takes them.
enum class flow { normal, brk, cont };

// The working state of one execution, made afresh by Template::execute. vars_ is a stack: blocks
// note its size on entry and cut it back on leaving, which ends the scope of what was declared
// inside.
class state {
public:
  state(const Template& t, std::string& out, io::Writer* w) : tmpl_(t), out_(out), w_(w) {}

  // tree_ names the template for error texts, so it is put back once a nested template ends. An
  // exception skips that, which does no harm as the execution is then over. "$" stays on vars_;
  // the Template case in walk swaps the whole stack instead.
  void run(const Tree& tree, const Value& dot) {
    const Tree* saved = tree_;
    tree_ = &tree;
    vars_.push_back({"$", dot});
    walk_list(*tree.root, dot);
    tree_ = saved;
  }
  void flush() {
    // Without a writer the output simply gathers in out_, which belongs to the caller.
    if (!w_ || out_.empty())
      return;
    auto r = w_->Write(out_);
    // Cleared before the error is looked at, so the second flush in Template::execute does not
    // send the same bytes again.
    out_.clear();
    if (r.err)
      throw exec_failure{r.err};
  }

private:
  // Does not return, so callers need no value after it. tree_ must be set. The text reads like:
  // location, then executing "page" at <.Name>, then msg. err, when given, is kept as the cause
  // that Unwraps hands out.
  [[noreturn]] void fail(size_t pos, std::string_view action, std::string msg,
                         error err = nullptr) {
    std::string text = tree_->location(pos) + ": executing \"" + tree_->name + "\" at <" +
                       std::string(action) + ">: " + msg;
    throw exec_failure{MakeError<ExecError>(tree_->name, std::move(text), std::move(err))};
  }

  flow walk_list(const List& l, const Value& dot) {
    for (const Node& n : l.nodes) {
      // A break or continue skips the remaining nodes of this list and is passed on to the caller.
      flow f = walk(n, dot);
      if (f != flow::normal)
        return f;
    }
    return flow::normal;
  }
  flow walk(const Node& n, const Value& dot);
  flow walk_range(const Node& n, const Value& dot);

  Value eval_pipe(const Pipe& p, const Value& dot);
  Value eval_command(const Command& c, const Value& dot, const Value* final);
  Value eval_arg(const Arg& a, const Value& dot);
  Value eval_fields(const Arg& a, Value receiver, std::span<const std::string> fields,
                    std::span<const Arg> args, const Value* final, const Value& dot);
  Value eval_field(const Arg& a, Value receiver, const std::string& name, std::span<const Arg> args,
                   const Value* final, const Value& dot);
  Value eval_function(const Arg& a, std::span<const Arg> args, const Value* final,
                      const Value& dot);
  Value call(const Arg& a, std::string_view name, const reflect::FuncInfo& f,
             std::span<const Arg> args, const Value* final, const Value& dot);
  std::vector<Value> eval_args(std::span<const Arg> args, const Value* final, const Value& dot) {
    std::vector<Value> v;
    for (const Arg& x : args)
      v.push_back(eval_arg(x, dot));
    // The value piped in becomes the last argument: in "x | f a", f receives a and then x.
    if (final)
      v.push_back(*final);
    return v;
  }

  void print(const Arg& at, const Value& v);
  // Searches from the newest entry, so an inner declaration hides an outer one of the same name.
  // The result is a reference to let an assignment write through it; it lasts only until vars_
  // next changes size.
  Value& var(const std::string& name) {
    for (auto it = vars_.rbegin(); it != vars_.rend(); ++it)
      if (it->first == name)
        return it->second;
    static Value none;
    return none;
  }

  const Template& tmpl_;
  std::string& out_;
  io::Writer* w_;
  const Tree* tree_ = nullptr;
  std::vector<std::pair<std::string, Value>> vars_;
  int depth_ = 0;
};

void state::print(const Arg& at, const Value& v) {
  (void)at;
  Value x = v.Indirect();
  if (!x.IsValid()) {
    out_ += "<no value>";
    return;
  }
  // Strings go out directly; other kinds are formatted by fmt.
  if (x.kind() == Kind::String) {
    out_.append(x.type()->String(x.ptr()));
  } else {
    fmt::Arg a = x.Arg();
    fmt::detail::print(out_, std::span<const fmt::Arg>(&a, 1), false);
  }
  if (out_.size() >= kFlushSize)
    flush();
}

flow state::walk(const Node& n, const Value& dot) {
  switch (n.kind) {
  case Node::Kind::Text:
    out_ += n.text;
    if (out_.size() >= kFlushSize)
      flush();
    return flow::normal;
  case Node::Kind::Action: {
    Value v = eval_pipe(*n.pipe, dot);
    // A pipeline that declares or assigns variables prints nothing.
    if (n.pipe->vars.empty()) {
      const Command& last = n.pipe->cmds.back();
      print(last.args.front(), v);
    }
    return flow::normal;
  }
  case Node::Kind::If:
  case Node::Kind::With: {
    // Taken before the pipeline runs, so variables declared in the condition are visible in both
    // branches and gone afterwards.
    size_t mark = vars_.size();
    Value v = eval_pipe(*n.pipe, dot);
    flow f = flow::normal;
    if (v.IsTrue())
      f = walk_list(*n.list, n.kind == Node::Kind::With ? v : dot);
    else if (n.else_)
      f = walk_list(*n.else_, dot);
    vars_.resize(mark);
    return f;
  }
  case Node::Kind::Range:
    return walk_range(n, dot);
  case Node::Kind::Template: {
    const Tree* t = tmpl_.lookup(n.text);
    if (!t)
      fail(n.pos, "template " + n.text, "no such template \"" + n.text + "\"");
    // Evaluated while the caller's variables are still in place, since the argument may use them.
    // Without a pipeline the called template gets an invalid Value as dot.
    Value v = n.pipe ? eval_pipe(*n.pipe, dot) : Value();
    if (++depth_ > kMaxDepth)
      fail(n.pos, "template " + n.text, "exceeded maximum template depth (1000)");
    // The called template must not see the caller's variables; it starts with just the "$" that
    // run adds.
    auto saved = std::move(vars_);
    vars_.clear();
    // run drops the flow of the called tree, so a break in there cannot end a loop of the caller.
    run(*t, v);
    vars_ = std::move(saved);
    --depth_;
    return flow::normal;
  }
  case Node::Kind::Break:
    return flow::brk;
  case Node::Kind::Continue:
    return flow::cont;
  }
  return flow::normal;
}

flow state::walk_range(const Node& n, const Value& dot) {
  size_t mark = vars_.size();
  Value v = eval_pipe(*n.pipe, dot).Indirect();
  // When the pipeline declares these names, eval_pipe has already pushed them with the whole
  // collection as value. The entries pushed for each turn lie above those and are found first.
  const auto& names = n.pipe->vars;
  // Runs the body once with elem as dot. One name receives the element, two receive key and
  // element: the first turn over a slice [a b] sets $i to 0 and $e to a. Cutting vars_ back to
  // inner also drops what the body declared, so each turn starts clean.
  auto one = [&](const Value& key, const Value& elem) {
    size_t inner = vars_.size();
    if (names.size() == 1) {
      vars_.push_back({names[0], elem});
    } else if (names.size() == 2) {
      vars_.push_back({names[0], key});
      vars_.push_back({names[1], elem});
    }
    flow f = walk_list(*n.list, elem);
    vars_.resize(inner);
    return f;
  };
  // Set before the body runs, so a break in the first turn still counts as having iterated and
  // keeps the else branch out.
  bool any = false;
  switch (v.kind()) {
  case Kind::Slice:
    for (size_t i = 0, len = v.Len(); i < len; ++i) {
      any = true;
      flow f =
          one(Value::Of(static_cast<int>(i)), v.Part(v.type()->elem, v.type()->Index(v.ptr(), i)));
      // cont needs no case: walk_list has already left the body, and the loop goes on to the next
      // element.
      if (f == flow::brk)
        break;
    }
    break;
  case Kind::Map:
    for (std::string_view k : v.type()->MapKeys(v.ptr())) {
      any = true;
      flow f =
          one(Value::Of(std::string(k)), v.Part(v.type()->elem, v.type()->MapIndex(v.ptr(), k)));
      if (f == flow::brk)
        break;
    }
    break;
  case Kind::Int: {
    // A count of 3 gives 0, 1 and 2 as dot; zero or less gives no turn and leads to the else
    // branch.
    int64_t count = v.type()->Int(v.ptr());
    if (names.size() > 1)
      fail(n.pos, "range",
           "can't use " + std::to_string(count) + " to iterate over more than one variable");
    for (int64_t i = 0; i < count; ++i) {
      any = true;
      if (one(Value(), Value::Of(static_cast<int>(i))) == flow::brk)
        break;
    }
    break;
  }
  case Kind::Invalid:
    break; // ranging over nothing runs the else branch
  default:
    // A nil value of another kind counts as empty, not as a mistake in the template.
    if (v.IsNil())
      break;
    fail(n.pos, "range", "range can't iterate over " + reflect::Sprint(v));
  }
  vars_.resize(mark);
  // The loop is over here, so a break or continue in the else branch is returned and acts on an
  // enclosing range.
  if (!any && n.else_)
    return walk_list(*n.else_, dot);
  return flow::normal;
}

Value state::eval_pipe(const Pipe& p, const Value& dot) {
  Value v;
  // Tells the first command, which has nothing piped in, from a later one whose piped value may
  // itself be invalid. Testing v could not tell these apart.
  bool have = false;
  for (const Command& c : p.cmds) {
    v = eval_command(c, dot, have ? &v : nullptr);
    have = true;
  }
  // Variables are set after the last command, so they hold the result of the whole pipeline, and a
  // declaration's own commands still see an older variable of that name.
  for (const std::string& name : p.vars) {
    if (p.assign) {
      var(name) = v;
    } else {
      vars_.push_back({name, v});
    }
  }
  return v;
}

Value state::eval_command(const Command& c, const Value& dot, const Value* final) {
  const Arg& first = c.args.front();
  // The parser has to deliver at least one argument per command: with none, front() is undefined
  // and the size here would wrap.
  std::span<const Arg> rest(c.args.data() + 1, c.args.size() - 1);
  switch (first.kind) {
  case Arg::Kind::Field:
    return eval_fields(first, dot, first.fields, rest, final, dot);
  case Arg::Kind::Chain: {
    Value r = eval_pipe(*first.pipe, dot);
    return eval_fields(first, r, first.fields, rest, final, dot);
  }
  case Arg::Kind::Variable:
    return eval_fields(first, var(first.name), first.fields, rest, final, dot);
  case Arg::Kind::Identifier:
    return eval_function(first, rest, final, dot);
  default:
    break;
  }
  // What is left are constants, dot, nil and parenthesised pipelines. They cannot take arguments,
  // so both "1 2" and "x | 3" fail here.
  if (!rest.empty() || final)
    fail(first.pos, first.text, "can't give argument to non-function " + first.text);
  return eval_arg(first, dot);
}

Value state::eval_arg(const Arg& a, const Value& dot) {
  switch (a.kind) {
  case Arg::Kind::Dot:
    return dot;
  case Arg::Kind::Nil:
    return Value();
  case Arg::Kind::String:
  case Arg::Kind::Number:
  case Arg::Kind::Bool:
    return a.constant;
  case Arg::Kind::Pipe:
    return eval_pipe(*a.pipe, dot);
  case Arg::Kind::Field:
    return eval_fields(a, dot, a.fields, {}, nullptr, dot);
  case Arg::Kind::Variable:
    return eval_fields(a, var(a.name), a.fields, {}, nullptr, dot);
  case Arg::Kind::Chain: {
    Value r = eval_pipe(*a.pipe, dot);
    return eval_fields(a, r, a.fields, {}, nullptr, dot);
  }
  case Arg::Kind::Identifier:
    // A function name used as an argument is called with no arguments, and its result is passed.
    return eval_function(a, {}, nullptr, dot);
  }
  return Value();
}

Value state::eval_fields(const Arg& a, Value receiver, std::span<const std::string> fields,
                         std::span<const Arg> args, const Value* final, const Value& dot) {
  if (fields.empty()) {
    if (!args.empty() || final)
      fail(a.pos, a.text, "can't give argument to non-function " + a.text);
    return receiver;
  }
  // Arguments and the piped value belong to the last name: in ".A.B x", A is looked up without
  // arguments and B receives x.
  for (size_t i = 0; i + 1 < fields.size(); ++i)
    receiver = eval_field(a, receiver, fields[i], {}, nullptr, dot);
  return eval_field(a, receiver, fields.back(), args, final, dot);
}

Value state::eval_field(const Arg& a, Value receiver, const std::string& name,
                        std::span<const Arg> args, const Value* final, const Value& dot) {
  if (!receiver.IsValid())
    fail(a.pos, a.text, "nil data; no entry for key \"" + name + "\"");
  Value r = receiver.Indirect();
  if (r.kind() == Kind::Struct) {
    const void* holder = nullptr;
    // Methods are tried before fields, so a name that is both calls the method. The argument
    // count, piped value included, must match exactly.
    if (const reflect::Method* m = r.type()->MethodByName(name, r.ptr(), &holder)) {
      std::vector<Value> argv = eval_args(args, final, dot);
      if (static_cast<int>(argv.size()) != m->nargs)
        fail(a.pos, a.text,
             fmt::Sprintf("wrong number of args for %s: want %d got %d", name, m->nargs,
                          static_cast<int>(argv.size())));
      auto [v, err] = m->call(holder, argv);
      if (err)
        fail(a.pos, a.text, "error calling " + name + ": " + err.Error(), err);
      return v;
    }
    if (const reflect::Field* f = r.type()->FieldByName(name, r.ptr(), &holder)) {
      if (!args.empty() || final)
        fail(a.pos, a.text, name + " has arguments but cannot be invoked as function");
      return r.Part(f->type, f->addr(const_cast<void*>(holder)));
    }
    fail(a.pos, a.text, "can't evaluate field " + name + " in type " + std::string(r.TypeName()));
  }
  if (r.kind() == Kind::Map) {
    if (!args.empty() || final)
      fail(a.pos, a.text, name + " is not a method but has arguments");
    // A missing key is no failure; it yields the zero value of the map's element type.
    if (const void* e = r.type()->MapIndex(r.ptr(), name))
      return r.Part(r.type()->elem, e);
    return r.type()->elem->Zero();
  }
  // A pointer still left after Indirect is reported as nil.
  if (r.kind() == Kind::Pointer)
    fail(a.pos, a.text, "nil pointer evaluating " + std::string(r.TypeName()) + "." + name);
  fail(a.pos, a.text, "can't evaluate field " + name + " in type " + std::string(r.TypeName()));
}

Value state::eval_function(const Arg& a, std::span<const Arg> args, const Value* final,
                           const Value& dot) {
  const std::string& name = a.name;
  // The template's own functions come first and so replace predefined ones. A registered "and" or
  // "or" loses the short cut below, because call evaluates all arguments beforehand.
  auto it = tmpl_.funcs().find(name);
  if (it != tmpl_.funcs().end())
    return call(a, name, it->second, args, final, dot);
  // and, or: evaluate only as far as needed.
  if (name == "and" || name == "or") {
    size_t n = args.size() + (final ? 1 : 0);
    if (n == 0)
      fail(a.pos, a.text, "wrong number of args for " + name + ": want at least 1 got 0");
    Value v;
    for (size_t i = 0; i < n; ++i) {
      v = i < args.size() ? eval_arg(args[i], dot) : *final;
      // "or" stops at the first true operand, "and" at the first false one, and the operand itself
      // is the result: "and 1 0 .X" gives 0 and never evaluates .X. If nothing stops the loop, the
      // last operand is returned.
      if (v.IsTrue() == (name == "or"))
        return v;
    }
    return v;
  }
  std::vector<Value> argv = eval_args(args, final, dot);
  if (name == "call") {
    if (argv.empty())
      fail(a.pos, a.text, "wrong number of args for call: want at least 1 got 0");
    // The function to call is itself a value, the first argument; the others are passed on to it.
    const reflect::FuncInfo* f = argv[0].As<reflect::FuncInfo>();
    if (!f)
      fail(a.pos, a.text,
           "error calling call: non-function of type " + std::string(argv[0].TypeName()));
    std::span<const Value> rest(argv.data() + 1, argv.size() - 1);
    if (f->nargs >= 0 && static_cast<size_t>(f->nargs) != rest.size())
      fail(a.pos, a.text,
           fmt::Sprintf("error calling call: wrong number of args: got %d want %d",
                        static_cast<int>(rest.size()), f->nargs));
    auto [v, err] = f->call(rest);
    if (err)
      fail(a.pos, a.text, "error calling call: " + err.Error(), err);
    return v;
  }
  auto [v, err] = builtin::Call(name, argv);
  if (err)
    fail(a.pos, a.text, "error calling " + name + ": " + err.Error(), err);
  return v;
}

Value state::call(const Arg& a, std::string_view name, const reflect::FuncInfo& f,
                  std::span<const Arg> args, const Value* final, const Value& dot) {
  std::vector<Value> argv = eval_args(args, final, dot);
  // A negative nargs turns the count check off, leaving the arguments to the function itself.
  if (f.nargs >= 0 && static_cast<size_t>(f.nargs) != argv.size())
    fail(a.pos, a.text,
         fmt::Sprintf("wrong number of args for %s: want %d got %d", name, f.nargs,
                      static_cast<int>(argv.size())));
  auto [v, err] = f.call(argv);
  if (err)
    fail(a.pos, a.text, "error calling " + std::string(name) + ": " + err.Error(), err);
  return v;
}

} // namespace

std::vector<error> ExecError::Unwraps() const {
  // The cause is there when a called function or method returned an error; failures found by the
  // walk itself have none.
  if (err_)
    return {err_};
  return {};
}

Template::Template(std::string name) : name_(std::move(name)) {}
Template::~Template() = default;

Template& Template::Funcs(const FuncMap& funcs) {
  for (const auto& [k, v] : funcs)
    funcs_[k] = v;
  return *this;
}

error Template::Parse(std::string_view text) {
  return parse::Parse(name_, text, funcs_, trees_);
}

bool Template::Has(std::string_view name) const {
  return lookup(name) != nullptr;
}

const parse::Tree* Template::lookup(std::string_view name) const {
  auto it = trees_.find(name);
  // The tree stays owned by trees_; null means no template of that name.
  return it == trees_.end() ? nullptr : it->second.get();
}

error Template::execute(std::string& out, io::Writer* w, std::string_view name,
                        const Value& data) const {
  const Tree* t = lookup(name);
  if (!t) {
    // The template's own name missing means nothing usable was parsed for it, which deserves
    // another message than a wrong name.
    if (name == name_)
      return MakeError<ExecError>(
          name_, fmt::Sprintf("template: %s: %q is an incomplete or empty template", name_, name_));
    return MakeError<ExecError>(
        name_, fmt::Sprintf("template: no template %q associated with template %q", name, name_));
  }
  state s(*this, out, w);
  try {
    s.run(*t, data);
    // Sends the remainder that never reached kFlushSize.
    s.flush();
  } catch (const exec_failure& f) {
    // What was written before the failure still goes out, as it would unbuffered.
    try {
      // A second write error is dropped so that the caller gets the one that ended the execution.
      s.flush();
    } catch (const exec_failure&) {
    }
    return f.err;
  }
  return nullptr;
}

error Template::Execute(std::string& out, const Value& data) const {
  // Output is appended to out, and after a failure out keeps what was produced up to that point.
  return execute(out, nullptr, name_, data);
}

error Template::Execute(io::Writer& w, const Value& data) const {
  // Holds output between flushes only; all of it goes to w in pieces, so w may have received part
  // of the text when an error is returned.
  std::string buf;
  return execute(buf, &w, name_, data);
}

error Template::ExecuteTemplate(std::string& out, std::string_view name, const Value& data) const {
  return execute(out, nullptr, name, data);
}

} // namespace golib::template_
