package p
func f(){J/*
*//**/J/**/}
