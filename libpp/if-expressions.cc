// #if expression evaluation: the operator stack.
#include "libpp/reader.h"

// The operator stack joins with the #if evaluator; until then there is nothing to grow.
void cpp_grow_expression_stack(cpp_processor*) {}
