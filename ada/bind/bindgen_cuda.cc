/*
 * Writes, line by line, the Ada text through which a host program hands its device code to the
 * CUDA runtime. One function emits the declarations, the other the statements that use them, so a
 * bind needs both, and each walks the same kernel table. The two halves meet only in the generated
 * Ada names and link names, which shared helpers build. No state is kept between the calls:
 * options and ALI tables are read afresh each time.
 */
#include "ada/bind/bindgen_cuda.h"

#include "ada/bind/bind_opt.h"
#include "ada/bind/binder_files.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/namet.h"

#include <string>
#include <string_view>

namespace Bindgen {

namespace {

void Line(std::string_view text) {
  Write_Line(text);
}

// K is the kernel's index in the table, so kernel 2 gets Kernel_2_Proc and Kernel_2_String.
// Declarations and registration must both take their names from here, or the statements would name
// undeclared entities.
std::string Kernel(Types::Int k, std::string_view what) {
  return "Kernel_" + std::to_string(k) + "_" + std::string(what);
}

// "__device_" & the prefix of -d_c= & "init".
std::string Device_Init_Link_Name() {
  // A prefix of "ab_" gives "__device_ab_init", no prefix value "__device_init". The same text
  // serves as link name and as registered name.
  return "__device_" + Opt::Cuda_Device_Prefix.value_or("") + "init";
}

// Only adds the outer marks; TEXT must hold no quotation mark of its own.
std::string Quote(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// S is the string variable to fill, P the procedure whose address is registered, N the device-side
// name. The assignment has to come first, because the call passes S twice.
void Write_Registration(const std::string& s, const std::string& p, const std::string& n) {
  Line("      " + s + " :=");
  Line("        Interfaces.C.Strings.New_Char_Array (" + Quote(n) + ");");
  Line("      CUDA_Register_Function (");
  Line("        Fat_Binary_Handle, ");
  Line("        " + p + "'Address,");
  Line("        " + s + ",");
  Line("        " + s + ",");
  Line("        -1,");
  // Four arguments ending in a comma, then the one that closes the call: together Nullptr1 to
  // Nullptr5.
  for (int i = 0; i < 4; ++i)
    Line("        System.Null_Address,");
  Line("        System.Null_Address);");
  Line("");
}

} // namespace

void Write_CUDA_Declarations() {
  if (!Opt::Cuda_Host_Binding)
    return;
  std::string main_unit = Namet::Name_As_String(ALI::Unit[ALI::Unit.First].Unit_Name);
  // Cuts the "%b" or "%s" ending, so "main%b" becomes "main". A name under two characters becomes
  // empty instead of wrapping the unsigned size.
  main_unit.resize(main_unit.size() >= 2 ? main_unit.size() - 2 : 0);
  static constexpr std::string_view fixed[] = {
      "",
      "   ",
      "   procedure CUDA_Register_Function",
      "      (Fat_Binary_Handle : System.Address;",
      "       Func : System.Address;",
      "       Kernel_Name : Interfaces.C.Strings.chars_ptr;",
      "       Kernel_Name_2 : Interfaces.C.Strings.chars_ptr;",
      "       Minus_One : Integer;",
      "       Nullptr1 : System.Address;",
      "       Nullptr2 : System.Address;",
      "       Nullptr3 : System.Address;",
      "       Nullptr4 : System.Address;",
      "       Nullptr5 : System.Address);",
      "   pragma Import",
      "     (Convention => C,",
      "      Entity => CUDA_Register_Function,",
      "      External_Name => \"__cudaRegisterFunction\");",
      "",
      "   function CUDA_Register_Fat_Binary",
      "     (Fat_Binary : System.Address)",
      "      return System.Address;",
      "    pragma Import",
      "      (Convention => C,",
      "       Entity => CUDA_Register_Fat_Binary,",
      "       External_Name => \"__cudaRegisterFatBinary\");",
      "",
      "   procedure CUDA_Register_Fat_Binary_End",
      "     (Fat_Binary : System.Address);",
      "   pragma Import",
      "     (Convention => C,",
      "      Entity => CUDA_Register_Fat_Binary_End,",
      "      External_Name => \"__cudaRegisterFatBinaryEnd\");",
      "",
      "   type Fatbin_Wrapper is record",
      "      Magic   : Interfaces.C.int;",
      "      Version : Interfaces.C.int;",
      "      Data    : System.Address;",
      "      Filename_Or_Fatbins : System.Address;",
      "   end record;",
      "",
      "   Fat_Binary : System.Address;",
      "   pragma Import",
      "      (Convention    => C,",
      "       Entity        => Fat_Binary,"};
  for (std::string_view text : fixed)
    Line(text);
  Line("       External_Name => " + Quote("_binary_" + main_unit + "_fatbin_start") + ");");
  Line("");
  // A positional aggregate: its four values must keep the component order of Fatbin_Wrapper.
  Line("   Wrapper : Fatbin_Wrapper :=");
  Line("     (16#466243b1#,");
  Line("      1,");
  Line("      Fat_Binary'Address,");
  Line("      System.Null_Address);");
  Line("");
  Line("   Fat_Binary_Handle : System.Address;");
  Line("");
  for (Types::Int k = ALI::Cuda_Kernels.First; k <= ALI::Cuda_Kernels.Last(); ++k) {
    Line("   procedure " + Kernel(k, "Proc") + ";");
    Line("   pragma Import");
    Line("      (Convention    => C,");
    Line("       Entity        => " + Kernel(k, "Proc") + ",");
    Line("       External_Name => " + Quote(Namet::Name_As_String(ALI::Cuda_Kernels[k])) + ");");
    Line("");
    Line("   " + Kernel(k, "String") + " : Interfaces.C.Strings.Chars_Ptr;");
    Line("");
  }
  Line("   procedure Device_Initialization;");
  Line("   pragma Export (C, Device_Initialization, Link_Name => " +
       Quote(Device_Init_Link_Name()) + ");");
  Line("   Adainit_Name_C_String : Interfaces.C.Strings.Chars_Ptr;");
  Line("");
  Line("");
}

void Write_CUDA_Registration() {
  if (!Opt::Cuda_Host_Binding)
    return;
  // The handle comes first because every registration passes it, and the closing call follows the
  // last registration. Only then is the device's init procedure launched.
  Line("      Fat_Binary_Handle :=");
  Line("        CUDA_Register_Fat_Binary (Wrapper'Address);");
  for (Types::Int k = ALI::Cuda_Kernels.First; k <= ALI::Cuda_Kernels.Last(); ++k)
    Write_Registration(Kernel(k, "String"), Kernel(k, "Proc"),
                       Namet::Name_As_String(ALI::Cuda_Kernels[k]));
  Write_Registration("Adainit_Name_C_String", "Device_Initialization", Device_Init_Link_Name());
  Line("      CUDA_Register_Fat_Binary_End (Fat_Binary_Handle);");
  Line("      pragma CUDA_Execute (Device_Initialization, 1, 1);");
}

} // namespace Bindgen
