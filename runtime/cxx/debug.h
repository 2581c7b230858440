// The C++ library's debug-mode support: the bases that debug-mode containers and iterators
// derive from (iterator registration, the container's lists and version), the error
// formatter that reports misuse, and the two lock-failure exceptions.
//
// The object is built without the C++ library's headers (-nostdinc++): where they are
// absent this header declares the few standard pieces it needs itself, with the layout the
// C++ run-time core gives them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if __has_include(<exception>) && __has_include(<typeinfo>)
#include <exception>
#include <typeinfo>
#else
namespace std {
class exception {
public:
  exception() noexcept {}
  virtual ~exception() noexcept;
  virtual const char* what() const noexcept;
};

// The run-time type record: after its virtual table, the stored (mangled) name, which may
// begin with '*'.
class type_info {
public:
  virtual ~type_info();
  const char* name() const noexcept { return __name[0] == '*' ? __name + 1 : __name; }

protected:
  const char* __name;
};
} // namespace std
#endif

namespace __olm_cxx {

// A mutex of the pool the C++ library keeps; its lock and unlock live with the pool and
// throw the exceptions below when they fail.
class __mutex {
public:
  void lock();
  void unlock();
};

class __concurrence_lock_error : public std::exception {
public:
  virtual ~__concurrence_lock_error() throw();
  virtual char const* what() const throw();
};

class __concurrence_unlock_error : public std::exception {
public:
  virtual ~__concurrence_unlock_error() throw();
  virtual char const* what() const throw();
};

[[noreturn]] void __throw_concurrence_lock_error();

} // namespace __olm_cxx

namespace __olm_internal {
// The pool's mutex number `index` (0..15).
__olm_cxx::__mutex& get_mutex(unsigned char index);
} // namespace __olm_internal

namespace __olm_debug {

class _Safe_sequence_base;
class _Safe_unordered_container_base;

// Every debug-mode iterator: registered with the container it points into.
class _Safe_iterator_base {
public:
  const _Safe_sequence_base* _M_sequence; // null when detached
  unsigned int _M_version;                // the container's version when attached
  _Safe_iterator_base* _M_prior;
  _Safe_iterator_base* _M_next;

  _Safe_iterator_base() noexcept : _M_sequence(0), _M_version(0), _M_prior(0), _M_next(0) {}

  void _M_attach(_Safe_sequence_base* __seq, bool __constant);
  void _M_attach(const _Safe_sequence_base* __seq, bool __constant);
  void _M_attach_single(_Safe_sequence_base* __seq, bool __constant) throw();
  void _M_attach_single(const _Safe_sequence_base* __seq, bool __constant) throw();
  void _M_detach();
  void _M_detach_single() throw();
  void _M_reset() throw();
  bool _M_singular() const throw();
  bool _M_can_compare(const _Safe_iterator_base& __x) const throw();
  __olm_cxx::__mutex& _M_get_mutex() throw();
};

// Every debug-mode container: the heads of its lists of mutable and constant iterators, and
// its version, which the container templates raise when all iterators become invalid.
class _Safe_sequence_base {
public:
  mutable _Safe_iterator_base* _M_iterators;
  mutable _Safe_iterator_base* _M_const_iterators;
  mutable unsigned int _M_version;

  _Safe_sequence_base() noexcept : _M_iterators(0), _M_const_iterators(0), _M_version(1) {}

  void _M_detach_all();
  void _M_detach_all() const;
  void _M_detach_singular();
  void _M_detach_singular() const;
  void _M_revalidate_singular();
  void _M_revalidate_singular() const;
  void _M_swap(_Safe_sequence_base& __x);
  void _M_swap(const _Safe_sequence_base& __x) const;
  __olm_cxx::__mutex& _M_get_mutex() throw();
  __olm_cxx::__mutex& _M_get_mutex() const throw();

  void _M_attach(_Safe_iterator_base* __it, bool __constant) const;
  void _M_attach_single(_Safe_iterator_base* __it, bool __constant) const throw();
  void _M_detach(_Safe_iterator_base* __it) const;
  void _M_detach_single(_Safe_iterator_base* __it) const throw();
};

// A local (bucket) iterator of an unordered container, kept in the container's local lists.
class _Safe_local_iterator_base : public _Safe_iterator_base {
public:
  void _M_attach(_Safe_sequence_base* __seq, bool __constant);
  void _M_attach(const _Safe_unordered_container_base* __cont, bool __constant);
  void _M_attach_single(_Safe_sequence_base* __seq, bool __constant) throw();
  void _M_attach_single(const _Safe_unordered_container_base* __cont, bool __constant) throw();
  void _M_detach();
  void _M_detach_single() throw();
};

// An unordered container: two more list heads, for its local iterators.
class _Safe_unordered_container_base : public _Safe_sequence_base {
public:
  mutable _Safe_iterator_base* _M_local_iterators;
  mutable _Safe_iterator_base* _M_const_local_iterators;

  _Safe_unordered_container_base() noexcept : _M_local_iterators(0), _M_const_local_iterators(0) {}

  void _M_attach_local(_Safe_iterator_base* __it, bool __constant) const;
  void _M_attach_local_single(_Safe_iterator_base* __it, bool __constant) const throw();
  void _M_detach_local(_Safe_iterator_base* __it) const;
  void _M_detach_local_single(_Safe_iterator_base* __it) const throw();
  void _M_detach_all();
  void _M_detach_all() const;
  void _M_swap(_Safe_unordered_container_base& __x);
  void _M_swap(const _Safe_unordered_container_base& __x) const;
};

// Index into the table of message templates.
enum _Debug_msg_id : unsigned int {};

// The walker the templates store with a formatter to print the call stack: (state, frames
// to skip, per-frame callback, error callback, user data).
typedef int (*_Backtrace_frame_fn)(void* __data, uintptr_t __pc, const char* __file, int __line,
                                   const char* __function);
typedef void (*_Backtrace_error_fn)(void* __data, const char* __msg, int __errnum);
typedef int (*_Backtrace_full_fn)(void* __state, int __skip, _Backtrace_frame_fn __frame,
                                  _Backtrace_error_fn __error, void* __data);

// What a debug-mode check found wrong, filled by the templates and reported by _M_error.
class _Error_formatter {
public:
  enum _Parameter_kind : unsigned int {
    __unused_param,
    __iterator,
    __sequence,
    __integer,
    __string,
    __instance,
    __iterator_value_type
  };

  struct _Type {
    const char* _M_name;
    const std::type_info* _M_type;
  };

  struct _Instance : _Type {
    const void* _M_address;
  };

  struct _Parameter {
    _Parameter_kind _M_kind;
    union {
      struct {
        const char* _M_name;
        const std::type_info* _M_type;
        const void* _M_address;
        int _M_constness; // constness_names index
        int _M_state;     // state_names index
        const void* _M_sequence;
        const std::type_info* _M_seq_type;
      } _M_iterator;
      _Instance _M_sequence;
      struct {
        const char* _M_name;
        long _M_value;
      } _M_integer;
      struct {
        const char* _M_name;
        const char* _M_value;
      } _M_string;
      _Instance _M_instance;
      _Type _M_iterator_value_type;
    } _M_variant;

    void _M_print_field(const _Error_formatter* __formatter, const char* __name) const;
    void _M_print_description(const _Error_formatter* __formatter) const;
  };

  const char* _M_file;
  unsigned int _M_line;
  _Parameter _M_parameters[9];
  unsigned int _M_num_parameters;
  mutable const char* _M_text;
  const char* _M_function;
  void* _M_backtrace_state;
  _Backtrace_full_fn _M_backtrace_full;

  const _Error_formatter& _M_message(_Debug_msg_id __id) const throw();
  [[noreturn]] void _M_error() const;

  // Kept for objects compiled against older headers; they do nothing.
  template <typename _Tp> void _M_format_word(char*, int, const char*, _Tp) const throw();
  void _M_print_word(const char*) const;
  void _M_print_string(const char*) const;
  void _M_get_max_length() const throw();
};

// The 53 message templates, indexed by _Debug_msg_id.
extern const char* const _S_debug_messages[];

} // namespace __olm_debug
