package p
func f(){/*
)*/}