// The packages a test of one package needs besides the package itself, which go test, go vet
// and go list -test build on:
//
//   - ptest, the package recompiled with its in-package test files (the package itself when
//     it has none, is not main and is not covered locally);
//   - pxtest, the external test package "P_test" built from the test files of package
//     NAME_test (absent without such files);
//   - pmain, the generated main package "P.test" whose only file "_testmain.go" registers
//     the tests, benchmarks, fuzz targets and examples and runs them through package
//     testing (its source is in pmain->Internal.TestmainGo).
//
// Every package between pmain and the package under test that imports it is copied so that
// it links against ptest instead (ForTest names the package under test).
//
//   auto [pmain, ptest, pxtest, err] = load::TestPackagesFor(ctx, opts, p, nullptr);
//   if (err) ...                        // the first error of ptest, pxtest, pmain
//
// TestPackagesAndErrors never fails: it leaves the errors on the three packages, for
// callers that list or report them (go list -e).
#pragma once

#include "cmd/go/internal/load/pkg.h"
#include "golib/context/context.h"
#include "golib/errors/errors.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace load {

// What go test asks of coverage.
struct TestCover {
  std::string Mode;               // "set", "count" or "atomic"
  bool Local = false;             // cover the package under test itself
  std::vector<Package*> Pkgs;     // the packages to cover (-coverpkg)
  std::vector<std::string> Paths; // their import paths, for the report
  struct PackageVars {
    Package* Pkg = nullptr;
    std::map<std::string, std::shared_ptr<CoverVar>> Vars; // source file to its variable
    static constexpr std::string_view GoType = "load.coverInfo";
    static void Describe(golib::reflect::Record<PackageVars>& r) {
      r.Field("Package", &PackageVars::Pkg);
      r.Field("Vars", &PackageVars::Vars);
    }
  };
  std::vector<PackageVars> Vars; // filled by TestPackagesAndErrors for the test main
  // Declares the coverage variables of the named files of a package.
  std::function<std::map<std::string, std::shared_ptr<CoverVar>>(
      Package*, const std::vector<std::string>& files)>
      DeclVars;

  static constexpr std::string_view GoType = "load.TestCover";
  static void Describe(golib::reflect::Record<TestCover>& r) {
    r.Field("Mode", &TestCover::Mode);
    r.Field("Local", &TestCover::Local);
    r.Field("Paths", &TestCover::Paths);
    r.Field("Vars", &TestCover::Vars);
  }
};

// The imports of every generated test main.
extern const std::vector<std::string> TestMainDeps;

struct TestPackages {
  Package* pmain = nullptr;
  Package* ptest = nullptr;
  Package* pxtest = nullptr; // null without external test files
};

// The test packages of p; errors (import cycles through the tests, embedding, wrong test
// signatures, unreadable test files) are stored on the packages they concern. cover may
// be null; its Vars gain the covered packages that pmain imports.
TestPackages TestPackagesAndErrors(const golib::context::Context& ctx, const PackageOpts& opts,
                                   Package* p, TestCover* cover);

struct TestPackagesResult {
  Package* pmain = nullptr;
  Package* ptest = nullptr;
  Package* pxtest = nullptr;
  golib::error err; // the first Error or DepsErrors entry of ptest, pxtest and pmain
};

// TestPackagesAndErrors with the errors gathered: each of the three packages that has an
// error, or a dependency with one, is returned as null.
TestPackagesResult TestPackagesFor(const golib::context::Context& ctx, const PackageOpts& opts,
                                   Package* p, TestCover* cover);

} // namespace load
