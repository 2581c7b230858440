/* a comment
   over lines */
// +build ignore

package h
