/*
 * Picks one of two engines by Opt::Legacy_Elaboration, which must therefore be set before the
 * call.
 */
#include "ada/bind/elab_order.h"

#include "ada/bind/binde.h"
#include "ada/bind/bindo_elaborators.h"
#include "ada/frontend/opt.h"

void Compute_Elaboration_Order(Elaboration_Order& order) {
  if (Opt::Legacy_Elaboration)
    Binde::Legacy_Elaboration_Order(order);
  else
    Bindo::Elaborators::Elaborate_Units(order);
}
