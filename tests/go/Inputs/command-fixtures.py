# Shared by the lit configurations of go run, go clean and go generate (exec'd with
# `prefix` set): fixtures in a mktemp directory of their own, outside the checkout, so that
# no go.mod, go.work or version-control metadata around them is ever found; each test uses
# a sub-directory named after it. The compiler-driver toolchain's Go root is GOROOT, and
# GOPATH mode is the default.
import atexit
import os
import shutil
import subprocess
import tempfile

config.environment.pop("GOFLAGS", None)
config.environment.pop("TMPDIR", None)
config.environment["GO111MODULE"] = "off"
config.environment["GOROOT"] = os.path.join(
    config.test_source_root, "go", "Inputs", "toolchain", "goroot")

fixtures = tempfile.mkdtemp(prefix=prefix)


def remove_fixtures():
    # Trees left read-only on purpose must be made writable to go.
    subprocess.call(["chmod", "-R", "u+w", fixtures])
    shutil.rmtree(fixtures, ignore_errors=True)


atexit.register(remove_fixtures)
# Permission cases run the go command as nobody, which only root can arrange.
if os.geteuid() == 0:
    config.available_features.add("root")
config.substitutions.append(("%tmpdir", fixtures))
config.substitutions.append(
    ("%status", "sh " + os.path.join(config.test_source_root, "go", "Inputs", "status.sh")))
config.substitutions.append(
    ("%with_toolchain", "sh " + os.path.join(config.test_source_root, "go", "toolchain", "Inputs",
                                             "with-toolchain.sh")))
