// The reset of the style options.
#include "ada/frontend/stylesw.h"

namespace Stylesw {

void Reset_Options() {
  for (bool* flag : {&Style_Check_Attribute_Casing,
                     &Style_Check_Array_Attribute_Index,
                     &Style_Check_Blanks_At_End,
                     &Style_Check_Boolean_And_Or,
                     &Style_Check_Comments,
                     &Style_Check_DOS_Line_Terminator,
                     &Style_Check_Mixed_Case_Decls,
                     &Style_Check_End_Labels,
                     &Style_Check_Form_Feeds,
                     &Style_Check_Horizontal_Tabs,
                     &Style_Check_If_Then_Layout,
                     &Style_Check_Mode_In,
                     &Style_Check_Keyword_Casing,
                     &Style_Check_Layout,
                     &Style_Check_Max_Nesting_Level,
                     &Style_Check_Max_Line_Length,
                     &Style_Check_Standard,
                     &Style_Check_Order_Subprograms,
                     &Style_Check_Missing_Overriding,
                     &Style_Check_Pragma_Casing,
                     &Style_Check_References,
                     &Style_Check_Specs,
                     &Style_Check_Separate_Stmt_Lines,
                     &Style_Check_Tokens,
                     &Style_Check_Blank_Lines,
                     &Style_Check_Xtra_Parens,
                     &Style_Check_Xtra_Parens_Precedence})
    *flag = false;
  Max_Line_Length = 0;
  Max_Nesting_Level = 0;
  Indentation_Step = 0;
  Comment_Spacing = 0;
}

} // namespace Stylesw
