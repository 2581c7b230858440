// The general help topics.
#include "cmd/go/internal/help/help.h"

namespace help {

// Builds the nine general help topics as global command nodes, each from three strings: the word
// that names the topic, a one-line summary and the full text. No run function or flags are set
// here. The bodies are raw string literals, so tabs and quotes stay as typed, and each body begins
// and ends with a newline. A closing parenthesis followed directly by a double quote ends the
// literal, so that pair must not appear in the prose. The texts refer to one another by topic
// name, so renaming a topic means editing the others too.
base::Command HelpC("c", "calling between Go and C", R"(
There are two ways to call C or C++ code from Go.

The cgo tool is used for Go files that import the pseudo-package "C": the go command runs
it on those files, and on the .c, .cc, .cxx, .cpp, .m, .h, .hh, .hpp, .hxx, .f, .F, .for,
.f90, .s and .S files of the same package, and compiles them with the C or C++ compiler
(CC, CXX; see 'go help environment'). CGO_ENABLED=0 turns this off.

SWIG is used for .swig and .swigcxx files: the go command runs SWIG on them, and the
package builds with the code it generates.
)");

// The two pattern examples start from different places: net/... is matched against import paths
// and takes in net itself as well as net/http, while ./... walks down from the current directory
// on disk.
base::Command HelpPackages("packages", "package lists and patterns", R"(
Many commands apply to a set of packages:

	go <command> [packages]

A package is named by its import path, such as "encoding/json" or "example.com/m/util",
or by a file-system path: a path beginning with "." or ".." is a directory relative to
the current one, and an absolute path names a directory too.

Reserved names:
	main   the top-level package of an executable
	all    the packages of the main module and their dependencies (in GOPATH mode,
	       every package found in GOPATH)
	std    the packages of the standard library
	cmd    the commands of the Go repository

A pattern containing "..." matches any string, so "net/..." is net and every package
below it, and "./..." the current directory and everything below it. A "..." pattern
does not match vendor directories unless it names them.

Directories and files whose names begin with "." or "_" are ignored, as are directories
named "testdata". With no package named, a command applies to the package in the current
directory. A list of .go files from one directory is taken as one package.
)");

// The import comment in the last paragraph has its quote before the parenthesis, the reverse of
// the literal's end mark, so the string runs on past it. As an example of the go-import tag, a
// prefix of example.com/m with the path example.com/m/util gives the repository at repo-root and
// the directory util within it.
base::Command HelpImportPath("importpath", "import path syntax", R"(
An import path names a package stored in the local file system or in a remote repository.

Relative import paths begin with ./ or ../ and are allowed only on the command line and,
in GOPATH mode, in packages outside any workspace.

Remote import paths name a repository and a directory within it. A path whose repository
part ends in .bzr, .fossil, .git, .hg or .svn names the version-control system directly.
For other hosts the go command fetches the path over HTTPS with ?go-get=1 and reads the
<meta name="go-import" content="prefix vcs repo-root"> tags of the page; vcs "mod" names a
module proxy instead of a repository.

A package clause may carry an import comment (package math // import "path"); in GOPATH
mode the go command refuses to build such a package from another path.
)");

// With GOPATH=/a:/b, the import x/y is looked for in /a/src/x/y and then in /b/src/x/y. A package
// in /a/src/x/internal/z can be imported from x and the directories below it, but not from
// /a/src/w.
base::Command HelpGopath("gopath", "GOPATH environment variable", R"(
GOPATH lists the workspaces that GOPATH mode looks in for Go code, separated by ":". When
it is unset it is the directory go under your home directory, unless that is the Go root.
See 'go help modules' for the module mode, where GOPATH holds only the module cache
(GOPATH/pkg/mod) and installed commands.

Each workspace has three directories:
	src   source code, one directory per import path
	pkg   installed packages, under a directory named for the target
	bin   installed commands (GOBIN overrides it)

Code in a directory named "internal" can be imported only from the tree rooted at the
parent of "internal". Code in a directory named "vendor" is found first by imports from
the tree rooted at the parent of "vendor", under the path below vendor.
)");

// This list is written by hand and not derived from the configuration, so a new variable shows up
// here only when a row is added. Names too long for the column put their explanation on the next
// line, as the GONOPROXY row does. On precedence: with GOBIN=/a stored by go env -w and GOBIN=/b
// in the process environment, /b is used.
base::Command HelpEnvironment("environment", "environment variables", R"(
The go command and the tools it runs read these variables. 'go env' shows their values;
'go env -w' stores defaults in the go environment file (GOENV), which the process
environment overrides.

General:
	GO111MODULE   module mode: on, off or auto (see 'go help modules')
	GOBIN         where go install puts commands
	GOCACHE       the build cache directory
	GOENV         the go environment file, or "off"
	GOFLAGS       flags applied to every go command that knows them (space-separated)
	GOINSECURE    module path patterns fetched without certificate checks
	GOMODCACHE    the module cache directory
	GONOPROXY, GONOSUMDB, GOPRIVATE
	              module path patterns fetched directly, or not checked against the
	              checksum database (see 'go help private')
	GOPATH        the workspaces (see 'go help gopath')
	GOPROXY       the module proxies (see 'go help goproxy')
	GOROOT        the root of the Go tree
	GOSUMDB       the checksum database
	GOTMPDIR      the directory of temporary files
	GOVCS         which version-control tools may fetch which modules
	GOWORK        the workspace file, or "off"

Cgo:
	AR, CC, CXX, FC, PKG_CONFIG    the programs used
	CGO_ENABLED                     1 or 0
	CGO_CFLAGS, CGO_CPPFLAGS, CGO_CXXFLAGS, CGO_FFLAGS, CGO_LDFLAGS
	                                extra flags, with their _ALLOW and _DISALLOW patterns
	KOBGO                           the compiler driver

Target:
	GOOS, GOARCH                    the target system and architecture
	GOARM, GO386, GOAMD64, GOMIPS, GOMIPS64, GOPPC64, GOWASM
	                                the architecture level
	GOEXPERIMENT                    toolchain experiments, comma-separated

Shown by 'go env' only: GOEXE, GOHOSTARCH, GOHOSTOS, GOMOD, GOTOOLDIR, GOVERSION,
GOKOBFLAGS.
)");

// The suffixes in the closing paragraph are entries of the lists behind KnownOS and KnownArch,
// which MatchFile applies: x_linux.go is kept for a linux target and left out for a windows one.
base::Command HelpFileType("filetype", "file types", R"(
The go command looks at these files in each package directory:

	.go                          Go source files
	.c, .h                       C files
	.cc, .cpp, .cxx, .hh, .hpp, .hxx
	                             C++ files
	.m                           Objective-C files
	.s, .S, .sx                  assembler files
	.swig, .swigcxx              SWIG definition files
	.syso                        system object files, linked as they are

Files other than .go and .syso are used only by packages that use cgo. Files whose names
begin with "." or "_" are ignored, and build constraints and file-name suffixes such as
_linux or _ppc64le select files for the target (see 'go help buildconstraint').
)");

// The default mode chooses per package, so one command line naming a main package and a library
// gives the first the exe treatment and the second the archive treatment.
base::Command HelpBuildmode("buildmode", "build modes", R"(
The -buildmode flag of go build and go install says what to build:

	archive      non-main packages into .a files
	c-archive    a main package and its imports into a C archive
	c-shared     a main package and its imports into a C shared library
	default      main packages into executables and others into .a files
	shared       non-main packages into one shared library
	exe          main packages into executables
	pie          main packages into position-independent executables
	plugin       a main package into a plugin
)");

// The second and third debug settings are shortened: gocachehash=1 is also a value of GODEBUG, not
// a variable of its own.
base::Command HelpCache("cache", "build and test caching", R"(
The go command keeps build outputs in a cache, GOCACHE, by default the directory
go-build under your user cache directory, and reuses them when the inputs have not
changed. 'go clean -cache' empties it; GOCACHE=off is not supported.

go test caches the results of passing tests run in package-list mode and replays them
with (cached) when nothing they depend on changed (sources, flags, files and variables
they read). -count=1 runs the tests again.

GODEBUG=gocacheverify=1 rebuilds everything and checks it against the cache,
gocachehash=1 prints the inputs of each cache key, and gocachetest=1 explains test cache
decisions.
)");

// The sample constraint holds for linux/amd64 and linux/ppc64le, but not for linux/arm64, where
// the parentheses fail, nor for darwin/amd64, where the first term fails. ShouldBuild evaluates
// such lines and MatchFile handles the file names; a file has to pass both, so x_linux.go with a
// windows constraint is built for neither system.
base::Command HelpBuildConstraint("buildconstraint", "build constraints", R"(
A build constraint is a line comment before the package clause that says when the file is
part of the package:

	//go:build linux && (ppc64le || amd64)

The expression combines terms with ||, && and ! and parentheses. A term is satisfied by
the target system and architecture, "unix" on Unix-like systems, the compiler ("kobgo"),
"cgo" when cgo is on, each release tag up to the toolchain's version (go1.1 ... go1.18),
goexperiment tags, and the tags of -tags.

File names select files too: name_GOOS.go, name_GOARCH.go and name_GOOS_GOARCH.go are
built only for that target, and _test.go files only by go test. The old form
"// +build" is still read. A file can be left out always with //go:build ignore.
)");

} // namespace help
