#include "ada/bind/elab_order.h"

#include "ada/bind/binde.h"
#include "ada/frontend/opt.h"

void Compute_Elaboration_Order(Elaboration_Order& order) {
  if (Opt::Legacy_Elaboration)
    Binde::Legacy_Elaboration_Order(order);
  else
    Elaborate_Units(order);
}

void Elaborate_Units(Elaboration_Order& order) {
  order.clear();
}
