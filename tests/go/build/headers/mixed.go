/* x */ // +build ignore

package h
