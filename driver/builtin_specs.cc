// The spec texts the driver starts with. They decide every command line the driver runs,
// so the whitespace inside them is part of the text: -dumpspecs shows it byte for byte, and
// a specs file that extends a spec with "+ " appends to exactly this. Long texts are split
// into adjacent literals where a reader looks for the next alternative; the pieces join
// without separators.
#include "driver/builtin_specs.h"

namespace driver {

// ---- The driver-wide texts ----

const char* asm_spec = "%{m32:%(asm_spec32)}%{!m32:%(asm_spec64)} %(asm_spec_common)";
// The version tests run from high to low because the first true one wins: in the reverse order
// version 5 would already satisfy the test for more than 2. For version 4 the test for more than 4
// fails and the one for more than 3 holds, giving --gdwarf-4; version 2 falls through to
// --gdwarf2. A debug level of 0 produces no version option. The prefix maps stand outside the -g
// test, so they are passed even without debug information.
const char* asm_debug_spec =
    "%{g*:%{%:debug-level-gt(0):%{%:dwarf-version-gt(4):--gdwarf-5;"
    "%:dwarf-version-gt(3):--gdwarf-4;%:dwarf-version-gt(2):--gdwarf-3;:--gdwarf2}}} "
    "%{ffile-prefix-map=*:--debug-prefix-map %*} %{fdebug-prefix-map=*:--debug-prefix-map %*}";
// asm_options names this as %(asm_debug_option), so the row name in the table and that reference
// have to change together.
const char* asm_debug_option_spec = "";
// With -gsplit-dwarf the debug information moves from the object into a .dwo beside it:
// one objcopy extracts it, a second strips it from the object.
const char* asm_final_spec =
    "%{gsplit-dwarf: \n"
    "       objcopy --extract-dwo \t %{c:%{o*:%*}%{!o*:%w%b%O}}%{!c:%U%O} \t "
    "%b.dwo \n"
    "       objcopy --strip-dwo \t %{c:%{o*:%*}%{!o*:%w%b%O}}%{!c:%U%O}     }";
// The last line chooses the object's name. With -c the object is the result: "-c x.c" gives "-o
// x.o", and a -o from the user is passed on instead, marked by %W for deletion if the run fails.
// Without -c it is a temporary with a unique name, which %d has deleted at the end of the run. The
// branch for gz=zlib-olm matches its option and deliberately contributes no words.
const char* asm_options_spec =
    "%{-target-help:%:print-asm-header()} %{v} %{w:-W} %{I*} %(asm_debug_option) "
    "%{gz|gz=zlib:--compress-debug-sections=zlib} %{gz=none:--compress-debug-sections=none} "
    "%{gz=zstd:--compress-debug-sections=zstd} %{gz=zlib-olm:}%a %Y "
    "%{c:%W{o*}%{!o*:-o %w%b%O}}%{!c:-o %d%w%u%O}";
// The compiler proper writes its assembly to a pipe or a temporary .s file; the line after
// the newline runs the assembler on it.
const char* invoke_as_spec =
    "%{!fwpa*:   %{fcompare-debug=*|fdump-final-insns=*:%:compare-debug-dump-opt()}   "
    "%{!S:-o %|.s |\n as %(asm_options) %m.s %A }  }";
// One branch is taken, the first whose option was given; the branch with a blank name is the
// default. The padding around the names only aligns the columns. With -msim this becomes
// %(cpp_os_sim), a row of the extra table. The endfile, lib and startfile texts and the link_start
// and link_os rows use the same nine branches, so a new -m system option needs a branch in all six
// and a row behind each.
const char* cpp_spec = "%{posix: -D_POSIX_SOURCE} "
                       "%{mads          : %(cpp_os_ads)         ;"
                       "  myellowknife  : %(cpp_os_yellowknife) ;"
                       "  mmvme         : %(cpp_os_mvme)        ;"
                       "  msim          : %(cpp_os_sim)         ;"
                       "  mcall-freebsd : %(cpp_os_freebsd)     ;"
                       "  mcall-linux   : %(cpp_os_linux)       ;"
                       "  mcall-netbsd  : %(cpp_os_netbsd)      ;"
                       "  mcall-openbsd : %(cpp_os_openbsd)     ;"
                       "                : %(cpp_os_default)     }";
// Names joined by & are passed in the order the user gave them across the whole group, which
// matters where a later option overrides an earlier one, as with -std= and -ansi. Debug options
// are passed only for a level above 0, so -g0 drops them all along with -fworking-directory, which
// is otherwise added unless -fno-working-directory was given.
const char* cpp_options_spec =
    "%(cpp_unique_options) %1 %{m*} %{std*&ansi&trigraphs} %{W*&pedantic*} %{w} %{f*} "
    "%{g*:%{%:debug-level-gt(0):%{g*} %{!fno-working-directory:-fworking-directory}}} %{O*} "
    "%{undef} %{save-temps*:-fpch-preprocess}";
// The order matters: %{d*} matches anything starting with -d, -dumpdir and -dumpbase included.
// Deleting those three first keeps the user's copies out of that match, and %:dumps() then
// supplies the values to use. The deletion also affects whatever is expanded later for the same
// command.
const char* cpp_debug_options_spec = "%<dumpdir %<dumpbase %<dumpbase-ext %{d*} %:dumps()";
// Dependency file names follow the output. For x.c, -MD alone writes x.d; with "-o out.o" the
// suffix is replaced and it writes out.d. In that second case -MQ out.o is added as well, so that
// the rule names the real object, unless -MT or -MQ already named a target or -E, -M or -MM stops
// the run early. The -fdeps defaults work the same way with .ddi and .o; %:join is needed there
// because the option and its computed value must form one word. A debug level above 2 adds -dD,
// which keeps macro definitions in the output.
const char* cpp_unique_options_spec =
    "%{!Q:-quiet} %{nostdinc*} %{C} %{CC} %{v} %@{I*&F*} %{P} %I "
    "%{MD:-MD %{!o:%b.d}%{o*:%.d%*}} %{MMD:-MMD %{!o:%b.d}%{o*:%.d%*}} %{M} %{MM} %{MF*} %{MG} "
    "%{MP} %{MQ*} %{MT*} %{Mmodules} %{Mno-modules} "
    "%{!E:%{!M:%{!MM:%{!MT:%{!MQ:%{MD|MMD:%{o*:-MQ %*}}}}}}} %{remap} "
    "%{%:debug-level-gt(2):-dD} %{!iplugindir*:%{fplugin*:%:find-plugindir()}} %{H} %C "
    "%{D*&U*&A*} %{i*} %Z %i %{E|M|MM:%W{o*}} %{-embed*} "
    "%{fdeps-format=*:%{!fdeps-file=*:-fdeps-file=%:join(%{!o:%b.ddi}%{o*:%.ddi%*})}} "
    "%{fdeps-format=*:%{!fdeps-target=*:-fdeps-target=%:join(%{!o:%b.o}%{o*:%.o%*})}}";
// Both spellings of the option come out as -traditional-cpp. The -E is fixed, so this command only
// preprocesses.
const char* trad_capable_cpp_spec = "cproper -E %{traditional|traditional-cpp:-traditional-cpp}";
// The ABI options fill in what the user left open. -meabi without any -mcall- option adds
// -mcall-sysv. With neither -meabi nor -mno-eabi the system decides: -mcall-linux adds -mno-eabi,
// -mrelocatable adds -meabi. An explicit -mno-eabi skips that whole group. The cproper_cpu row
// deletes -mcpu=native before putting the detected options in its place, so a %{m*} expanded
// afterwards does not pass the original too. The default for the PLT style applies only when
// neither style was requested.
const char* cproper_spec =
    "%{G*} %(cproper_cpu)%{meabi: %{!mcall-*: -mcall-sysv }} %{!meabi: %{!mno-eabi:     "
    "%{mrelocatable: -meabi }     %{mcall-freebsd: -mno-eabi }     %{mcall-i960-old: -meabi }"
    "     %{mcall-linux: -mno-eabi }     %{mcall-netbsd: -mno-eabi }     "
    "%{mcall-openbsd: -mno-eabi }}} %{msdata: -msdata=default} %{mno-sdata: -msdata=none} "
    "%{!mbss-plt: %{!msecure-plt: %(cproper_secure_plt_default)}}%{profile:-p}";
// The incompatible pair is tested first, so the error comes before any option is built. With -S
// the output goes to the user's -o or to the input's base name with .s; without -S no output is
// named here, because invoke_as adds its own -o. -fsyntax-only sends the output to %j, a place
// where it is discarded. "-coverage -pthread" yields -fprofile-arcs -ftest-coverage and then
// -fprofile-update=prefer-atomic, unless -fprofile-update=single was given. The link command tests
// the same list of profiling options before it adds -lolmcov, so keep the two lists alike.
const char* cproper_options_spec =
    "%{pg:%{fomit-frame-pointer:%e-pg and -fomit-frame-pointer are incompatible}} "
    "%{!iplugindir*:%{fplugin*:%:find-plugindir()}} %1 %{!Q:-quiet} %(cpp_debug_options) %{m*} "
    "%{aux-info*} %{g*} %{O*} %{W*&pedantic*} %{w} %{std*&ansi&trigraphs} %{v:-version} "
    "%{pg:-p} %{p} %{f*} %{undef} %{Qn:-fno-ident} %{Qy:} %{-help:--help} "
    "%{-target-help:--target-help} %{-version:--version} %{-help=*:--help=%*} "
    "%{!fsyntax-only:%{S:%W{o*}%{!o*:-o %w%b.s}}} %{fsyntax-only:-o %j} %{-param*} "
    "%{coverage:-fprofile-arcs -ftest-coverage} "
    "%{fprofile-arcs|fcondition-coverage|fpath-coverage|fprofile-generate*|coverage:   "
    "%{!fprofile-update=single:     %{pthread:-fprofile-update=prefer-atomic}}}";
const char* cxxproper_spec = "";
// %G is the compiler's run-time library and %L the C library. Archives are searched from left to
// right and the two can need each other, so %G is named again after %L. A static Linux link puts
// them in a group instead, which is searched repeatedly, and so leaves out the second %G. Without
// a -mcall- option a dynamic link gets %G -latomic_asneeded %L %G, and -nolibc removes the middle
// two. The link command expands this text twice, in the list passed to the linker plug-in and near
// its end, so a change here reaches both.
const char* link_kob_c_sequence_spec =
    "%{mads|myellowknife|mmvme|msim:%G%{!fno-link-libatomic:-latomic_asneeded} %L %G;"
    "!mcall-*|mcall-linux:%{static|static-pie:--start-group} %G "
    "%{!nolibc:%{!fno-link-libatomic:-latomic_asneeded} %L}    "
    "%{static|static-pie:--end-group}%{!static:%{!static-pie:%G}};"
    ":%G%{!fno-link-libatomic:-latomic_asneeded} %L %G}";
// The four stack protector options are recognised but add no library to the link.
const char* link_ssp_spec =
    "%{fstack-protector|fstack-protector-all|fstack-protector-strong|fstack-protector-explicit:}";
// The default branch is the only one with two parts: crtsavres_default comes before the ordinary
// end files. endfile_default leads to endfile_linux, so a link without any of these options uses
// the Linux set. The link command leaves out the start and end files under the same three options,
// -nostdlib, -r and -nostartfiles, which keeps the paired objects together.
const char* endfile_spec = "%{mads          : %(endfile_ads)                          ;"
                           "  myellowknife  : %(endfile_yellowknife)                  ;"
                           "  mmvme         : %(endfile_mvme)                         ;"
                           "  msim          : %(endfile_sim)                          ;"
                           "  mcall-freebsd : %(endfile_freebsd)                      ;"
                           "  mcall-linux   : %(endfile_linux)                        ;"
                           "  mcall-netbsd  : %(endfile_netbsd)                       ;"
                           "  mcall-openbsd : %(endfile_openbsd)                      ;"
                           "                : %(crtsavres_default) %(endfile_default) }";
// The threshold from -G is passed on unless -msdata=none forces it to 0. Any option starting with
// -T, -Ttext included, suppresses link_start, so the user's script or address does not meet the
// built-in one: -mmvme alone gives "-Ttext 0x40000", but not together with "-T my.ld". The
// --secure-plt request depends on the absence of -mbss-plt, as does the compiler's default in
// cproper, so both sides should be changed together; its row adds the option for -m32 only.
const char* link_spec = "%{h*} %{v:-V} %{!msdata=none:%{G*}} %{msdata=none:-G0} %{R*} "
                        "%(link_shlib) %{!T*: %(link_start) } "
                        "%{!static: %{!mbss-plt: %(link_secure_plt)}} %(link_os)";
// lib_default leads to lib_linux, so the fallback is the Linux list. In the rows behind these
// names the profiling suffix is glued to the library: -mcall-openbsd with -pthread and -pg gives
// -lpthread_p and -lc_p. The test for -pg sits inside the one for a missing -p, so giving both
// options adds the suffix once.
const char* lib_spec = "%{mads          : %(lib_ads)         ;"
                       "  myellowknife  : %(lib_yellowknife) ;"
                       "  mmvme         : %(lib_mvme)        ;"
                       "  msim          : %(lib_sim)         ;"
                       "  mcall-freebsd : %(lib_freebsd)     ;"
                       "  mcall-linux   : %(lib_linux)       ;"
                       "  mcall-netbsd  : %(lib_netbsd)      ;"
                       "  mcall-openbsd : %(lib_openbsd)     ;"
                       "                : %(lib_default)     }";
// The link command includes libolmomp.spec just before it expands this name, so a definition in
// that file is in force by then. This happens for -fopenmp, for -fopenacc, and for
// -ftree-parallelize-loops= with a number above 1: 4 brings the library in, 1 does not.
const char* link_olmomp_spec = "";
// The set-up rewrites this into the fragment that chooses the static or shared library.
const char* libkob_spec = "-lkob";
// The order inside the rows is fixed by the linker, which lays out sections in input order. -msim
// gives ecrti.o, sim-crt0.o, crtbegin.o, and its end files close in reverse with crtend.o,
// ecrtn.o. The %s after each name makes the driver look the file up in its start-file directories.
// As with the libraries, the default leads to the Linux row.
const char* startfile_spec = "%{mads          : %(startfile_ads)         ;"
                             "  myellowknife  : %(startfile_yellowknife) ;"
                             "  mmvme         : %(startfile_mvme)        ;"
                             "  msim          : %(startfile_sim)         ;"
                             "  mcall-freebsd : %(startfile_freebsd)     ;"
                             "  mcall-linux   : %(startfile_linux)       ;"
                             "  mcall-netbsd  : %(startfile_netbsd)      ;"
                             "  mcall-openbsd : %(startfile_openbsd)     ;"
                             "                : %(startfile_default)     }";
// This is a flag kept as text, the character 0 rather than a number, because the table holds only
// texts.
const char* cross_compile_spec = "0";
// This starts as a null pointer, as do five of the multilib texts below. Their table rows point at
// valid variables, but the variables hold no text until something assigns one, so test for null
// before printing or comparing them.
const char* version_spec = nullptr;
const char* multilib_spec = nullptr;
const char* multilib_defaults_spec = nullptr;
const char* multilib_extra_spec = "";
const char* multilib_matches_spec = nullptr;
const char* multilib_exclusions_spec = nullptr;
// The slash separates alternatives that exclude each other: a library variant is built for -m64 or
// for -m32, not for both.
const char* multilib_options_spec = "m64/m32";
const char* multilib_reuse_spec = nullptr;
// The link command expands this before any option, so it is the program that gets run.
const char* linker_spec = "linkwrap";
// The link command writes this directly after -plugin, and lto_wrapper directly after
// -plugin-opt=. Both have to hold real paths by the time a link runs, unless
// -fno-use-linker-plugin or -fno-lto removes that part.
const char* linker_plugin_file_spec = "";
const char* lto_wrapper_spec = "";
const char* lto_kob_spec = "";
const char* post_link_spec = "";
// %D becomes a -L option for each directory the driver searches for start files. The link command
// places it after the user's own -L options, so the user's directories are searched first.
const char* link_libkob_spec = "%D";
const char* md_exec_prefix_spec = "";
const char* md_startfile_prefix_spec = "";
const char* md_startfile_prefix_1_spec = "";
const char* startfile_prefix_spec = "";
// %R already includes the sysroot suffix, so a suffix must not be added here again.
const char* sysroot_spec = "--sysroot=%R";
const char* sysroot_suffix_spec = "";
const char* sysroot_hdrs_suffix_spec = "";
const char* self_spec = "";

// Nothing is linked when the run stops earlier (-fsyntax-only, -c, -M, -MM, -E, -S). The
// body runs the linker wrapper with, in order: the plug-in options for link-time
// optimization, the link spec and the output options, the start files and library
// directories, the sanitizer preambles, the inputs and the run-time libraries that options
// pull in, the sanitizer and C libraries, and the end files; the line after the newline
// runs the post-link spec.
const char* link_command_spec =
    "%{!fsyntax-only:%{!c:%{!M:%{!MM:%{!E:%{!S:"
    "    %(linker) "
    "%{!fno-use-linker-plugin:%{!fno-lto:     -plugin %(linker_plugin_file)     "
    "-plugin-opt=%(lto_wrapper)     -plugin-opt=-fresolution=%u.res     "
    "%{flinker-output=*:-plugin-opt=-linker-output-known}     "
    "%{!nostdlib:%{!nodefaultlibs:%:pass-through-libs(%(link_kob_c_sequence))}}     }}"
    "%{flto|flto=*:%<fcompare-debug*}     %{flto} %{fno-lto} %{flto=*} %l "
    "%{static|shared|r:;!no-pie:-pie} %{fuse-ld=*:-fuse-ld=%*}  "
    "%{gz|gz=zlib:--compress-debug-sections=zlib} %{gz=none:--compress-debug-sections=none} "
    "%{gz=zstd:--compress-debug-sections=zstd} %{gz=zlib-olm:} "
    "%X %{o*} %{e*} %{N} %{n} %{r}    %{s} %{t} %{u*} %{z} %{Z} "
    "%{!nostdlib:%{!r:%{!nostartfiles:%S}}}     %@{L*} %(link_libkob) "
    "%{fvtable-verify=std:%e-fvtable-verify=std is not supported in this configuration} "
    "%{fvtable-verify=preinit:%e-fvtable-verify=preinit is not supported in this configuration} "
    "%{!nostdlib:%{!r:%{!nodefaultlibs:"
    "%{%:sanitize(address):%{!shared:libasan_preinit%O%s} "
    "%{static-libasan:%{!shared:-Bstatic --whole-archive -lasan --no-whole-archive -Bdynamic}}"
    "%{!static-libasan:-lasan}}     "
    "%{%:sanitize(hwaddress):%{!shared:libhwasan_preinit%O%s} "
    "%{static-libhwasan:%{!shared:-Bstatic --whole-archive -lhwasan --no-whole-archive -Bdynamic}}"
    "%{!static-libhwasan:-lhwasan}}     "
    "%{%:sanitize(thread):%{!shared:libtsan_preinit%O%s} "
    "%{static-libtsan:%{!shared:-Bstatic --whole-archive -ltsan --no-whole-archive -Bdynamic}}"
    "%{!static-libtsan:-ltsan}}     "
    "%{%:sanitize(leak):%{!shared:liblsan_preinit%O%s} "
    "%{static-liblsan:%{!shared:-Bstatic --whole-archive -llsan --no-whole-archive -Bdynamic}}"
    "%{!static-liblsan:-llsan}}}}} "
    "%o %{fopenacc|fopenmp|%:gt(%{ftree-parallelize-loops=*:%*} 1):"
    "\t%:include(libolmomp.spec)%(link_olmomp)}    "
    "%{folm-tm:%:include(libitm.spec)%(link_itm)}    "
    "%{fsplit-stack: --wrap=pthread_create}    "
    "%{fprofile-arcs|fcondition-coverage|fpath-coverage|fprofile-generate*|coverage:-lolmcov} "
    "%{!nostdlib:%{!r:%{!nodefaultlibs:"
    "%{%:sanitize(address):%{static-libasan|static:%:include(libsanitizer.spec)%(link_libasan)}"
    "    %{static:%ecannot specify -static with -fsanitize=address}}    "
    "%{%:sanitize(hwaddress):"
    "%{static-libhwasan|static:%:include(libsanitizer.spec)%(link_libhwasan)}"
    "    %{static:%ecannot specify -static with -fsanitize=hwaddress}}    "
    "%{%:sanitize(thread):%{static-libtsan|static:%:include(libsanitizer.spec)%(link_libtsan)}"
    "    %{static:%ecannot specify -static with -fsanitize=thread}}    "
    "%{%:sanitize(undefined):%{static-libubsan|static:%:include(libsanitizer.spec)"
    "%(link_libubsan)} -lubsan}    "
    "%{%:sanitize(leak):%{static-liblsan|static:%:include(libsanitizer.spec)%(link_liblsan)}}"
    "    %(link_ssp) %(link_kob_c_sequence)}}}    "
    "%{!nostdlib:%{!r:%{!nostartfiles:%E}}} %{T*}  \n"
    "%(post_link) }}}}}}";

// Each row pairs the name used in %(name) and in specs files with the address of the variable, not
// its text, so a later assignment to the variable is seen through the table. Most names drop the
// _spec ending, but the last five, from startfile_prefix_spec on, keep it; making them uniform
// would break texts that refer to them. link_command_spec has no row here, so a search of this
// table does not find it. The size comes from the header: an extra row fails to compile, while a
// missing one silently leaves an empty row at the end.
const builtin_spec_text builtin_spec_texts[builtin_spec_count] = {
    {"asm", &asm_spec},
    {"asm_debug", &asm_debug_spec},
    {"asm_debug_option", &asm_debug_option_spec},
    {"asm_final", &asm_final_spec},
    {"asm_options", &asm_options_spec},
    {"invoke_as", &invoke_as_spec},
    {"cpp", &cpp_spec},
    {"cpp_options", &cpp_options_spec},
    {"cpp_debug_options", &cpp_debug_options_spec},
    {"cpp_unique_options", &cpp_unique_options_spec},
    {"trad_capable_cpp", &trad_capable_cpp_spec},
    {"cproper", &cproper_spec},
    {"cproper_options", &cproper_options_spec},
    {"cxxproper", &cxxproper_spec},
    {"link_kob_c_sequence", &link_kob_c_sequence_spec},
    {"link_ssp", &link_ssp_spec},
    {"endfile", &endfile_spec},
    {"link", &link_spec},
    {"lib", &lib_spec},
    {"link_olmomp", &link_olmomp_spec},
    {"libkob", &libkob_spec},
    {"startfile", &startfile_spec},
    {"cross_compile", &cross_compile_spec},
    {"version", &version_spec},
    {"multilib", &multilib_spec},
    {"multilib_defaults", &multilib_defaults_spec},
    {"multilib_extra", &multilib_extra_spec},
    {"multilib_matches", &multilib_matches_spec},
    {"multilib_exclusions", &multilib_exclusions_spec},
    {"multilib_options", &multilib_options_spec},
    {"multilib_reuse", &multilib_reuse_spec},
    {"linker", &linker_spec},
    {"linker_plugin_file", &linker_plugin_file_spec},
    {"lto_wrapper", &lto_wrapper_spec},
    {"lto_kob", &lto_kob_spec},
    {"post_link", &post_link_spec},
    {"link_libkob", &link_libkob_spec},
    {"md_exec_prefix", &md_exec_prefix_spec},
    {"md_startfile_prefix", &md_startfile_prefix_spec},
    {"md_startfile_prefix_1", &md_startfile_prefix_1_spec},
    {"startfile_prefix_spec", &startfile_prefix_spec},
    {"sysroot_spec", &sysroot_spec},
    {"sysroot_suffix_spec", &sysroot_suffix_spec},
    {"sysroot_hdrs_suffix_spec", &sysroot_hdrs_suffix_spec},
    {"self_spec", &self_spec},
};

// ---- The target's extra rows ----

namespace {

// Which processor the assembler is told about: the -mcpu= value decides; without one, the
// options that imply a processor level do, and the configured default otherwise. An
// unknown value is a configuration fault and says so.
constexpr const char* asm_cpu_text = "%{mcpu=native: %(asm_cpu_native);   "
                                     "mcpu=future: -mfuture;   "
                                     "mcpu=power11: -mpower11;   "
                                     "mcpu=power10: -mpower10;   "
                                     "mcpu=power9: -mpower9;   "
                                     "mcpu=power8|mcpu=powerpc64le: -mpower8;   "
                                     "mcpu=power7: -mpower7;   "
                                     "mcpu=power6x: -mpower6 %{!mvsx:%{!maltivec:-maltivec}};   "
                                     "mcpu=power6: -mpower6 %{!mvsx:%{!maltivec:-maltivec}};   "
                                     "mcpu=power5+: -mpower5;   "
                                     "mcpu=power5: -mpower5;   "
                                     "mcpu=power4: -mpower4;   "
                                     "mcpu=power3: -mppc64;   "
                                     "mcpu=powerpc: -mppc;   "
                                     "mcpu=powerpc64: -mppc64;   "
                                     "mcpu=a2: -ma2;   "
                                     "mcpu=cell: -mcell;   "
                                     "mcpu=rs64: -mppc64;   "
                                     "mcpu=401: -mppc;   "
                                     "mcpu=403: -m403;   "
                                     "mcpu=405: -m405;   "
                                     "mcpu=405fp: -m405;   "
                                     "mcpu=440: -m440;   "
                                     "mcpu=440fp: -m440;   "
                                     "mcpu=464: -m440;   "
                                     "mcpu=464fp: -m440;   "
                                     "mcpu=476: -m476;   "
                                     "mcpu=476fp: -m476;   "
                                     "mcpu=505: -mppc;   "
                                     "mcpu=601: -m601;   "
                                     "mcpu=602: -mppc;   "
                                     "mcpu=603: -mppc;   "
                                     "mcpu=603e: -mppc;   "
                                     "mcpu=ec603e: -mppc;   "
                                     "mcpu=604: -mppc;   "
                                     "mcpu=604e: -mppc;   "
                                     "mcpu=620: -mppc64;   "
                                     "mcpu=630: -mppc64;   "
                                     "mcpu=740: -mppc;   "
                                     "mcpu=750: -mppc;   "
                                     "mcpu=G3: -mppc;   "
                                     "mcpu=7400: -mppc %{!mvsx:%{!maltivec:-maltivec}};   "
                                     "mcpu=7450: -mppc %{!mvsx:%{!maltivec:-maltivec}};   "
                                     "mcpu=G4: -mppc %{!mvsx:%{!maltivec:-maltivec}};   "
                                     "mcpu=801: -mppc;   "
                                     "mcpu=821: -mppc;   "
                                     "mcpu=823: -mppc;   "
                                     "mcpu=860: -mppc;   "
                                     "mcpu=970: -mpower4 %{!mvsx:%{!maltivec:-maltivec}};   "
                                     "mcpu=G5: -mpower4 %{!mvsx:%{!maltivec:-maltivec}};   "
                                     "mcpu=8540: -me500;   "
                                     "mcpu=8548: -me500;   "
                                     "mcpu=e300c2: -me300;   "
                                     "mcpu=e300c3: -me300;   "
                                     "mcpu=e500mc: -me500mc;   "
                                     "mcpu=e500mc64: -me500mc64;   "
                                     "mcpu=e5500: -me5500;   "
                                     "mcpu=e6500: -me6500;   "
                                     "mcpu=titan: -mtitan;   "
                                     "!mcpu*: %{mcrypto|mdirect-move|mhtm: -mpower8; \t    mvsx: "
                                     "-mpower7; \t    mpowerpc64: -mppc64;: %(asm_default)};   "
                                     ": %eMissing -mcpu option in ASM_CPU_SPEC?\n}"
                                     "%{mvsx: -mvsx -maltivec; maltivec: -maltivec} -many";

// The start and end files of a Linux link by mode: none of the program start objects for a
// shared library, the profiling, static, static-pie and position-independent variants
// otherwise; the init/fini objects; the constructor-table objects; and the vtable
// verification objects that -fvtable-verify= asks for.
constexpr const char* startfile_linux_text =
    "%{shared:;pg|p|profile:%{static-pie:grcrt1.o%s;:gcrt1.o%s};static:crt1.o%s;"
    "static-pie:rcrt1.o%s;!no-pie:Scrt1.o%s;:crt1.o%s} %{mnewlib:ecrti.o%s;:crti.o%s} "
    "%{static:crtbeginT.o%s;shared|static-pie|!no-pie:crtbeginS.o%s;:crtbegin.o%s} "
    "%{fvtable-verify=preinit:vtv_start_preinit.o%s;fvtable-verify=std:vtv_start.o%s}";
constexpr const char* endfile_linux_text =
    "%{!static:%{fvtable-verify=preinit:vtv_end_preinit.o%s;fvtable-verify=std:vtv_end.o%s}} "
    "%{static:crtend.o%s;shared|static-pie|!no-pie:crtendS.o%s;:crtend.o%s} "
    "%{mnewlib:ecrtn.o%s;:crtn.o%s}";

// The emulation by byte order, then, for a dynamically linked program, the dynamic linker
// of the C library in use (uClibc, Bionic, musl, or glibc by ABI).
constexpr const char* link_os_linux_spec64_text =
    "%{mlittle|mlittle-endian|mcall-i960-old:-m elf64lppc;mbig|mbig-endian:-m elf64ppc;"
    ":-m elf64lppc} "
    "%{!shared: %{!static: %{!static-pie: %{rdynamic:-export-dynamic} -dynamic-linker "
    "%{muclibc:/lib/ld64-uClibc.so.0;mbionic:/system/bin/linker64;"
    "mmusl:/lib/ld-musl-powerpc64%{mbig|mbig-endian:;:le}%{msoft-float:-sf}.so.1;"
    "mabi=elfv1:%(dynamic_linker_prefix)/lib64/ld64.so.1;"
    ":%(dynamic_linker_prefix)/lib64/ld64.so.2}}}} "
    "%(link_os_extra_spec64)";
// This follows the 64-bit text but has its own emulation names and no choice by ELF ABI version.
// Little endian is the default in both the emulation and the musl file name, so the two tests must
// agree: -mmusl -msoft-float gives /lib/ld-musl-powerpcle-sf.so.1, and adding -mbig gives
// /lib/ld-musl-powerpc-sf.so.1 with the big-endian emulation. Shared, static and static-pie links
// name no dynamic linker; for static-pie the link_shlib row also passes --no-dynamic-linker.
constexpr const char* link_os_linux_spec32_text =
    "%{mlittle|mlittle-endian|mcall-i960-old:-m elf32lppclinux;mbig|mbig-endian:-m elf32ppclinux;"
    ":-m elf32lppclinux} "
    "%{!shared: %{!static: %{!static-pie: %{rdynamic:-export-dynamic} -dynamic-linker "
    "%{muclibc:/lib/ld-uClibc.so.0;mbionic:/system/bin/linker;"
    "mmusl:/lib/ld-musl-powerpc%{mbig|mbig-endian:;:le}%{msoft-float:-sf}.so.1;"
    ":%(dynamic_linker_prefix)/lib/ld.so.1}}}} "
    "%(link_os_extra_spec32)";

} // namespace

// These rows hold their text directly and are reached by name from the texts above and from one
// another. With no -m option at all, asm expands to -a64 from asm_spec64, then through
// asm_spec_common and asm_cpu to asm_default, giving -mpower8 -many, and last to -mlittle. Rows
// whose text adds nothing still give the branches that name them something to refer to. The
// _default rows for start files, end files, libraries, link_start and link_os all point to the
// Linux rows, so a change there also alters links without a -mcall- option.
const extra_spec_row extra_spec_table[extra_spec_count] = {
    {"cpp_default", ""},
    {"asm_cpu", asm_cpu_text},
    {"asm_cpu_native", "%:local_cpu_detect(asm)"},
    {"asm_default", "-mpower8"},
    {"cproper_cpu", "%{mcpu=native:%<mcpu=native %:local_cpu_detect(cpu)}  "
                    "%{mtune=native:%<mtune=native %:local_cpu_detect(tune)}"},
    {"crtsavres_default", ""},
    {"lib_ads", "--start-group -lads -lc --end-group"},
    {"lib_yellowknife", "--start-group -lyk -lc --end-group"},
    {"lib_mvme", "--start-group -lmvme -lc --end-group"},
    {"lib_sim", "--start-group -lsim -lc --end-group"},
    {"lib_freebsd", "%{!shared: %{!pg: %{pthread:-lpthread} -lc} "
                    "%{pg: %{pthread:-lpthread} -lc_p} } %{shared: %{pthread:-lpthread} -lc }"},
    {"lib_linux",
     "%{mnewlib: --start-group -llinux -lc --end-group;      "
     ":%{pthread:-lpthread} %{shared:-lc}    %{!shared:%{profile:-lc_p}%{!profile:-lc}}}"},
    {"lib_netbsd", "-lc"},
    {"lib_openbsd", "%{!shared:%{pthread:-lpthread%{p:_p}%{!p:%{pg:_p}}}} "
                    "%{!shared:-lc%{p:_p}%{!p:%{pg:_p}}}"},
    {"lib_default", "%(lib_linux)"},
    {"startfile_ads", "ecrti.o%s crt0.o%s crtbegin.o%s"},
    {"startfile_yellowknife", "ecrti.o%s crt0.o%s crtbegin.o%s"},
    {"startfile_mvme", "ecrti.o%s crt0.o%s crtbegin.o%s"},
    {"startfile_sim", "ecrti.o%s sim-crt0.o%s crtbegin.o%s"},
    {"startfile_freebsd",
     "%{!shared: %{pg:gcrt1.o%s} %{!pg:%{p:gcrt1.o%s} %{!p:%{profile:gcrt1.o%s} "
     "%{!profile: %{pie: Scrt1.o%s;:crt1.o%s}}}}} crti.o%s "
     "%{static:crtbeginT.o%s;shared|pie:crtbeginS.o%s;:crtbegin.o%s}"},
    {"startfile_linux", startfile_linux_text},
    {"startfile_netbsd", "ncrti.o%s crt0.o%s %{!shared:crtbegin.o%s} %{shared:crtbeginS.o%s}"},
    {"startfile_openbsd", "%{!shared: %{pg:gcrt0.o%s} %{!pg:%{p:gcrt0.o%s} %{!p:crt0.o%s}}} "
                          "%{!shared:crtbegin.o%s} %{shared:crtbeginS.o%s}"},
    {"startfile_default", "%(startfile_linux)"},
    {"endfile_ads", "crtend.o%s ecrtn.o%s"},
    {"endfile_yellowknife", "crtend.o%s ecrtn.o%s"},
    {"endfile_mvme", "crtend.o%s ecrtn.o%s"},
    {"endfile_sim", "crtend.o%s ecrtn.o%s"},
    {"endfile_freebsd", "%{shared|pie:crtendS.o%s;:crtend.o%s} crtn.o%s"},
    {"endfile_linux", endfile_linux_text},
    {"endfile_netbsd", "%{!shared:crtend.o%s} %{shared:crtendS.o%s} ncrtn.o%s"},
    {"endfile_openbsd", "%{!shared:crtend.o%s} %{shared:crtendS.o%s}"},
    {"endfile_default", "%(endfile_linux)"},
    {"link_shlib", "%{shared:-shared} %{!shared: %{static:-static}}   "
                   "%{static-pie:-static -pie --no-dynamic-linker -z text}"},
    {"link_start", "%{mads          : %(link_start_ads)         ;"
                   "  myellowknife  : %(link_start_yellowknife) ;"
                   "  mmvme         : %(link_start_mvme)        ;"
                   "  msim          : %(link_start_sim)         ;"
                   "  mcall-freebsd : %(link_start_freebsd)     ;"
                   "  mcall-linux   : %(link_start_linux)       ;"
                   "  mcall-netbsd  : %(link_start_netbsd)      ;"
                   "  mcall-openbsd : %(link_start_openbsd)     ;"
                   "                : %(link_start_default)     }"},
    {"link_start_ads", "-T ads.ld%s"},
    {"link_start_yellowknife", "-T yellowknife.ld%s"},
    {"link_start_mvme", "-Ttext 0x40000"},
    {"link_start_sim", ""},
    {"link_start_freebsd", ""},
    {"link_start_linux", ""},
    {"link_start_netbsd", ""},
    {"link_start_openbsd", "-Ttext 0x400074"},
    {"link_start_default", "%(link_start_linux)"},
    {"link_os", "%{mads          : %(link_os_ads)         ;"
                "  myellowknife  : %(link_os_yellowknife) ;"
                "  mmvme         : %(link_os_mvme)        ;"
                "  msim          : %(link_os_sim)         ;"
                "  mcall-freebsd : %(link_os_freebsd)     ;"
                "  mcall-linux   : %(link_os_linux)       ;"
                "  mcall-netbsd  : %(link_os_netbsd)      ;"
                "  mcall-openbsd : %(link_os_openbsd)     ;"
                "                : %(link_os_default)     }"},
    {"link_os_ads", ""},
    {"link_os_yellowknife", ""},
    {"link_os_mvme", ""},
    {"link_os_sim", "-m elf32ppcsim"},
    {"link_os_freebsd",
     "%{p:%nconsider using '-pg' instead of '-p' with gprof (1)\n} "
     "%{v:-V} %{assert*} %{R*} %{rpath*} %{defsym*} %{shared:-Bshareable %{h*} %{soname*}} "
     "%{!shared: %{!static: %{rdynamic: -export-dynamic} -dynamic-linker %(fbsd_dynamic_linker) } "
     "%{static:-Bstatic}} %{symbolic:-Bsymbolic}"},
    {"link_os_linux", "%{m32:%(link_os_linux_spec32)}%{!m32:%(link_os_linux_spec64)}"},
    {"link_os_netbsd", "%{!shared: %{!static:   %{rdynamic:-export-dynamic}   "
                       "-dynamic-linker /usr/libexec/ld.elf_so}}"},
    {"link_os_openbsd", ""},
    {"link_os_default", "%(link_os_linux)"},
    {"cproper_secure_plt_default", "-msecure-plt"},
    {"link_secure_plt", "%{m32: --secure-plt}"},
    {"cpp_os_ads", ""},
    {"cpp_os_yellowknife", ""},
    {"cpp_os_mvme", ""},
    {"cpp_os_sim", ""},
    {"cpp_os_freebsd", "  -D__PPC__ -D__ppc__ -D__PowerPC__ -D__powerpc__   "
                       "-Acpu=powerpc -Amachine=powerpc"},
    {"cpp_os_linux", "%{pthread:-D_REENTRANT}"},
    {"cpp_os_netbsd", "-D__powerpc__ -D__NetBSD__ -D__KPRINTF_ATTRIBUTE__"},
    {"cpp_os_openbsd", "%{posix:-D_POSIX_SOURCE} %{pthread:-D_POSIX_THREADS}"},
    {"cpp_os_default", "%(cpp_os_linux) %(include_extra)"},
    {"fbsd_dynamic_linker", "/usr/libexec/ld-elf.so.1"},
    {"asm_spec_common", "%(asm_cpu) %{,assembler|,assembler-with-cpp: %{mregnames} "
                        "%{mno-regnames}}%{mlittle|mlittle-endian: -mlittle;"
                        "mbig|mbig-endian: -mbig;mcall-i960-old: -mlittle;: -mlittle}"},
    {"asm_spec32", "-a32 %{mrelocatable} %{mrelocatable-lib} "
                   "%{fno-pie|fno-PIE|fno-pic|fno-PIC:;:-K PIC} %{memb|msdata=eabi: -memb}"},
    {"asm_spec64", "-a64"},
    {"link_os_linux_spec32", link_os_linux_spec32_text},
    {"link_os_linux_spec64", link_os_linux_spec64_text},
    {"link_os_extra_spec32", ""},
    {"link_os_extra_spec64", ""},
    {"link_os_new_dtags", ""},
    {"include_extra", ""},
    {"dynamic_linker_prefix", ""},
};

} // namespace driver
