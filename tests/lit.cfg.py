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
config.substitutions.append(("%libexec", os.path.join(stage, "libexec/kob/powerpc64le-linux-olm/16")))

# Headless Chromium renders the HTML reports; its tests need the browser.
import shutil
if shutil.which("chromium"):
    config.available_features.add("chromium")
