//go:build (

package h
