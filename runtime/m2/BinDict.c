/* BinDict: keys and values are addresses the module never looks inside; the user's
   comparison orders the keys. Memory comes from Storage.

   The tree is unbalanced, so sorted input makes its depth the number of keys: every walk
   here keeps its own stack on the C heap instead of recursing. */
#include <stdbool.h>
#include <stdlib.h>

#include "runtime/m2/BinDict.h"
#include "runtime/m2/m2lib.h"

struct bindict_dictionary {
  struct bindict_node* root;
  m2_compare_proc compare;
  m2_delete_proc delete_key;
  m2_delete_proc delete_value;
};

struct bindict_node {
  struct bindict_dictionary* dictionary;
  struct bindict_node* left;
  struct bindict_node* right;
  void* key;
  void* value;
};

_Static_assert(sizeof(struct bindict_dictionary) == 32, "dictionary record is 32 bytes");
_Static_assert(sizeof(struct bindict_node) == 40, "node record is 40 bytes");

#define SOURCE "BinDict.mod"

static struct bindict_node* new_node(struct bindict_dictionary* d, void* key, void* value,
                                     struct bindict_node* left, struct bindict_node* right) {
  void* p;
  m2pim_Storage_ALLOCATE(&p, sizeof(struct bindict_node));
  struct bindict_node* n = p;
  n->dictionary = d;
  n->left = left;
  n->right = right;
  n->key = key;
  n->value = value;
  return n;
}

static void free_node(struct bindict_node* n) {
  void* p = n;
  m2pim_Storage_DEALLOCATE(&p, sizeof(struct bindict_node));
}

/* One step of a walk: a node and how far its visit has got (for an insertion: whether the
   search went left of it). */
typedef struct {
  struct bindict_node* node;
  int state;
} step;

typedef struct {
  step* items;
  size_t count, capacity;
} walk_stack;

static void push(walk_stack* s, struct bindict_node* n, int state) {
  if (s->count == s->capacity) {
    size_t capacity = s->capacity ? s->capacity * 2 : 64;
    step* items = realloc(s->items, capacity * sizeof *items);
    if (items == NULL)
      m2pim_M2RTS_HALT(-1);
    s->items = items;
    s->capacity = capacity;
  }
  s->items[s->count].node = n;
  s->items[s->count].state = state;
  s->count++;
}

m2_dictionary m2pim_BinDict_Init(m2_compare_proc compare, m2_delete_proc delete_key,
                                 m2_delete_proc delete_value) {
  void* p;
  m2pim_Storage_ALLOCATE(&p, sizeof(struct bindict_dictionary));
  struct bindict_dictionary* d = p;
  d->root = NULL;
  d->compare = compare;
  d->delete_key = delete_key;
  d->delete_value = delete_value;
  return d;
}

/* Adds the pair by rebuilding the search path: every node from the root down to the new
   leaf is replaced by a copy holding the rebuilt child and the untouched one. The replaced
   nodes are freed: the dictionary never refers to them again. */
void m2pim_BinDict_Insert(m2_dictionary d, void* key, void* value) {
  walk_stack path = {0};
  for (struct bindict_node* n = d->root; n != NULL;) {
    switch (d->compare(key, n->key)) {
    case -1:
      push(&path, n, true);
      n = n->left;
      break;
    case 1:
      push(&path, n, false);
      n = n->right;
      break;
    case 0:
      m2pim_M2RTS_HALT(-1);
    default:
      M2_CASE_EXCEPTION(SOURCE, "procedure InsertNode");
    }
  }
  struct bindict_node* child = new_node(d, key, value, NULL, NULL);
  while (path.count > 0) {
    step s = path.items[--path.count];
    struct bindict_node* old = s.node;
    child = s.state ? new_node(d, old->key, old->value, child, old->right)
                    : new_node(d, old->key, old->value, old->left, child);
    free_node(old);
  }
  d->root = child;
  free(path.items);
}

void* m2pim_BinDict_Get(m2_dictionary d, void* key) {
  for (struct bindict_node* n = d->root; n != NULL;) {
    switch (d->compare(key, n->key)) {
    case 0:
      return n->value;
    case 1:
      n = n->right;
      break;
    case -1:
      n = n->left;
      break;
    default:
      M2_CASE_EXCEPTION(SOURCE, "procedure GetNode");
    }
  }
  return NULL;
}

/* Left subtree, right subtree, then the node. A node is not touched again once visited, so
   the visit may free it. */
static void post_order(struct bindict_node* root, void (*visit)(struct bindict_node*, void*),
                       void* closure) {
  if (root == NULL)
    return;
  walk_stack stack = {0};
  push(&stack, root, 0);
  while (stack.count > 0) {
    step* top = &stack.items[stack.count - 1];
    struct bindict_node* n = top->node;
    if (top->state == 0) {
      top->state = 1;
      if (n->left)
        push(&stack, n->left, 0);
    } else if (top->state == 1) {
      top->state = 2;
      if (n->right)
        push(&stack, n->right, 0);
    } else {
      stack.count--;
      visit(n, closure);
    }
  }
  free(stack.items);
}

static void call_user_visit(struct bindict_node* n, void* closure) {
  ((m2_node_proc*)closure)[0](n);
}

void m2pim_BinDict_PostOrder(m2_dictionary d, m2_node_proc visit) {
  post_order(d->root, call_user_visit, &visit);
}

void* m2pim_BinDict_Key(m2_dictionary_node node) {
  return node->key;
}
void* m2pim_BinDict_Value(m2_dictionary_node node) {
  return node->value;
}

static void kill_node(struct bindict_node* n, void* closure) {
  struct bindict_dictionary* d = closure;
  d->delete_key(n->key);
  d->delete_value(n->value);
  free_node(n);
}

void m2pim_BinDict_Kill(m2_dictionary* d) {
  post_order((*d)->root, kill_node, *d);
  void* p = *d;
  m2pim_Storage_DEALLOCATE(&p, sizeof(struct bindict_dictionary));
  *d = p;
}

M2_EMPTY_MODULE_PROC(m2pim_M2_BinDict_init)
M2_EMPTY_MODULE_PROC(m2pim_M2_BinDict_fini)

void m2pim_M2_BinDict_dep(void) {
  M2_REQUEST_IMPORTS(m2pim, BinDict, {"Storage", "m2pim"}, {"SYSTEM", "m2pim"});
}

M2_PIM_REGISTER(BinDict)
