// Unit Errout, its spans: the extent of a construct's source text, and the constructors of
// the labeled spans, edits and fixes that a message carries. A message posted on a node is
// flagged at the node's own location; its span runs from the first character of the subtree's
// lowest node (opening parentheses included) to the last character of its highest node
// (closing parentheses included), so that the emitters can underline the whole construct.
//
// Texts given to the constructors are copied once and kept for the rest of the run: the
// records hold views of them, as every row of the message store does.
#pragma once

#include "ada/frontend/erroutc.h"
#include "ada/frontend/types.h"

#include <span>
#include <string_view>

namespace Errout {

using Erroutc::Edit_Record;
using Erroutc::Fix_Record;
using Erroutc::Labeled_Span;
using Types::Node_Id;
using Types::Source_Ptr;
using Types::Source_Span;

struct Node_Pair {
  Node_Id First, Last;
};

// The nodes of N's subtree (each counted as the node it replaced) with the lowest and the
// highest location in N's own source file; (N's original, N's original) for the kinds whose
// subtree is not searched.
Node_Pair First_And_Last_Nodes(Node_Id n);
Node_Id First_Node(Node_Id n);
Node_Id Last_Node(Node_Id n);

// The first and last characters of N's text, parentheses included (at most 12 characters of
// blanks and control characters between a node and each of its parentheses).
Source_Ptr Node_Source_Span_Start(Node_Id n);
Source_Ptr Node_Source_Span_End(Node_Id n);
// (Sloc (N), the start of N's first node, the end of N's last node).
Source_Span Node_Span(Node_Id n);
// The same flagged at N's first node.
Source_Span First_Node_Span(Node_Id n);

// An empty label is no label.
Labeled_Span Make_Labeled_Span(Source_Span span, std::string_view label, bool is_primary,
                               bool is_region);
Labeled_Span Make_Primary_Span(Source_Span span, std::string_view label = {});
Labeled_Span Make_Secondary_Span(Source_Span span, std::string_view label = {});
Labeled_Span Primary_Span_Of_Node(Node_Id n, std::string_view label = {});
Labeled_Span Secondary_Span_Of_Node(Node_Id n, std::string_view label = {});

// The replacement is present even when empty.
Edit_Record Make_Edit(std::string_view replacement, Source_Span span);
// Inserts TEXT before L: the span (L, L, L - 1) replaces nothing.
Edit_Record Make_Insertion_Edit(std::string_view text, Source_Ptr l);
// Deletes the span: an empty, present replacement.
Edit_Record Make_Deletion_Edit(Source_Span span);
// The edits are appended to Erroutc::Edit in order and linked; First_Edit is the first of
// them, 0 for none. An empty description is none.
Fix_Record Make_Fix(std::string_view description, std::span<const Edit_Record> edits);

} // namespace Errout
