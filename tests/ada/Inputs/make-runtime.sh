#!/bin/sh
# Lays out an installation whose Ada run times the tools can build against: a copy of the
# fixture tree (tests/ada/fixtures/) completed with this platform's "system.ads", the units
# System, System.Standard_Library and Ada, their library files (read-only, as an installed run
# time has them) and objects compiled by the stand-in compiler proper through kob, and the
# archives libvole.a and libvoletask.a made with the cross ar. rts-zfp/ gets a "system.ads"
# that suppresses the standard library. Tests set TOSK_ROOT to DIR.
# Usage: make-runtime.sh DIR TOOLCHAIN (a directory made by make-toolchain.sh with BIN)
set -eu
dir=$1
tc=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$dir"
mkdir -p "$dir"
cp -R "$here/../fixtures/." "$dir/"
dir=$(cd "$dir" && pwd)
rts=$dir/lib/kob/powerpc64le-linux-olm/16
ar=
for t in /usr/bin/powerpc64le-*linux-gnu-ar; do [ -x "$t" ] && ar=$t && break; done
[ -n "$ar" ] || { echo "make-runtime.sh: no ppc64le cross ar" >&2; exit 1; }

# system.ads: the target parameters the tools read (Targparm), the rest only for the
# compiler. $1 is the file, $2 the run time's own parameters.
write_system() {
  {
    cat <<'ADA'
package System is
   pragma Pure;

   type Name is (SYSTEM_NAME_VOLE);
   System_Name : constant Name := SYSTEM_NAME_VOLE;

   Storage_Unit : constant := 8;
   Word_Size    : constant := 64;
   Memory_Size  : constant := 2 ** 64;

   type Address is private;
   Null_Address : constant Address;

private

   type Address is mod Memory_Size;
   Null_Address : constant Address := 0;

   Backend_Divide_Checks     : constant Boolean := False;
   Backend_Overflow_Checks   : constant Boolean := True;
   Denorm                    : constant Boolean := True;
   Machine_Overflows         : constant Boolean := False;
   Machine_Rounds            : constant Boolean := True;
   Preallocated_Stacks       : constant Boolean := False;
   Signed_Zeros              : constant Boolean := True;
   Stack_Check_Default       : constant Boolean := False;
   Stack_Check_Probes        : constant Boolean := True;
   Stack_Check_Limits        : constant Boolean := False;
   Support_Aggregates        : constant Boolean := True;
   Support_Atomic_Primitives : constant Boolean := True;
   Support_Composite_Assign  : constant Boolean := True;
   Support_Composite_Compare : constant Boolean := True;
   Support_Long_Shifts       : constant Boolean := True;
   Always_Compatible_Rep     : constant Boolean := False;
   ZCX_By_Default            : constant Boolean := True;
ADA
    printf '%s\n' "$2"
    echo 'end System;'
  } >"$1"
}

write_system "$rts/adainclude/system.ads" '
   Command_Line_Args         : constant Boolean := True;
   Configurable_Run_Time     : constant Boolean := False;
   Exit_Status_Supported     : constant Boolean := True;
   Suppress_Standard_Library : constant Boolean := False;
   Use_Ada_Main_Program_Name : constant Boolean := False;'
write_system "$rts/rts-zfp/adainclude/system.ads" '
   Command_Line_Args         : constant Boolean := False;
   Configurable_Run_Time     : constant Boolean := True;
   Exit_Status_Supported     : constant Boolean := False;
   Suppress_Standard_Library : constant Boolean := True;
   Use_Ada_Main_Program_Name : constant Boolean := False;'

for inc in "$rts/adainclude" "$rts/rts-zfp/adainclude"; do
  cat >"$inc/ada.ads" <<'ADA'
package Ada is
   pragma Pure;
end Ada;
ADA
done
cat >"$rts/adainclude/s-stalib.ads" <<'ADA'
package System.Standard_Library is
   Exception_Trace : Integer := 0;
end System.Standard_Library;
ADA

# Compiles the named sources of one run time into its adalib/ and archives the objects.
build() {
  root=$1
  shift
  (
    cd "$root/adalib"
    rm -f .keep
    for source in "$@"; do
      TOSK_ROOT=$dir kob -B"$tc"/ -c -voleg "$root/adainclude/$source"
    done
    "$ar" rc libvole.a ./*.o
    "$ar" rc libvoletask.a
    chmod a-w ./*.ali
  )
}
build "$rts" system.ads ada.ads s-stalib.ads
build "$rts/rts-zfp" system.ads ada.ads
