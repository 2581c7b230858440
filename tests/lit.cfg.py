# lit configuration shared by every suite under tests/.
# Parameters (set by CTest): build (the build tree), stage (the staged install),
# llvm_tools (FileCheck, not, split-file).
import os
import lit.formats

config.name = "kob"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".test"]
config.excludes = ["Inputs", "README.md"]

build = lit_config.params.get("build", os.path.join(os.path.dirname(__file__), "..", "build"))
stage = lit_config.params.get("stage", os.path.join(build, "stage"))
llvm_tools = lit_config.params.get("llvm_tools", "/usr/lib/llvm-14/bin")

config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(build, "lit-out")

# Programs under test come from the staged install, test helpers from the build tree.
config.environment["PATH"] = os.pathsep.join(
    [os.path.join(stage, "bin"), os.path.join(build, "bin"), llvm_tools, "/usr/bin", "/bin"])
for var in ("HOME", "TMPDIR"):
    if var in os.environ:
        config.environment[var] = os.environ[var]
config.environment["LC_ALL"] = "C"

config.substitutions.append(("%stage", stage))
config.substitutions.append(("%bin", os.path.join(build, "bin")))
config.substitutions.append(("%fakes", os.path.join(config.test_source_root, "fakes")))
# The third-party Go corpus (tests/tools/go-corpus): `%go_corpus copy DIR` lays it out in DIR.
config.substitutions.append(
    ("%go_corpus", "sh " + os.path.join(config.test_source_root, "tools", "go-corpus")))
config.substitutions.append(("%libexec", os.path.join(stage, "libexec/kob/powerpc64le-linux-olm/16")))

# The ppc64le cross binutils and C library, and qemu to run what the tests link; each test
# that needs them says so with REQUIRES, so a machine without them skips cleanly.
import glob


def first(pattern):
    found = sorted(glob.glob(pattern))
    return found[0] if found else None


cross_as = first("/usr/bin/powerpc64le-*linux-gnu-as")
cross_ld = first("/usr/bin/powerpc64le-*linux-gnu-ld")
cross_readelf = first("/usr/bin/powerpc64le-*linux-gnu-readelf")
cross_libc = first("/usr/powerpc64le-*linux-gnu/lib/Scrt1.o")
qemu = first("/usr/bin/qemu-ppc64le")

if cross_as and cross_ld and cross_readelf and cross_libc:
    config.available_features.add("ppc64le-cross")
    config.substitutions.append(("%readelf", cross_readelf))
    config.substitutions.append(("%cross_ld", cross_ld))
    config.substitutions.append(("%cross_prefix", cross_as[:-len("as")]))
    # The cross archiver and symbol lister, for the run-time archives of the Ada suites.
    config.substitutions.append(("%cross_ar", cross_as[:-len("as")] + "ar"))
    config.substitutions.append(("%cross_nm", cross_as[:-len("as")] + "nm"))
if qemu and cross_libc:
    config.available_features.add("qemu-ppc64le")
    config.substitutions.append(
        ("%qemu", qemu + " -L " + os.path.dirname(os.path.dirname(cross_libc))))
config.substitutions.append(
    ("%toolchain", os.path.join(config.test_source_root, "e2e", "Inputs", "make-toolchain.sh")))
# The host's library directories must not leak into the links.
for var in ("LIBRARY_PATH", "LPATH", "COMPILER_PATH", "KOB_EXEC_PREFIX", "KOB_COMPARE_DEBUG"):
    config.environment.pop(var, None)
config.substitutions.append(("%ppc64le_objs", os.path.join(build, "ppc64le")))
config.substitutions.append(("%runtime_lib", os.path.join(stage, "lib/kob/powerpc64le-linux-olm/16")))

# Headless Chromium renders the HTML reports; its tests need the browser.
import shutil
if shutil.which("chromium"):
    config.available_features.add("chromium")
# strace shows how output reaches the system: which writes, in which order, of what size.
if shutil.which("strace"):
    config.available_features.add("strace")
