package a

const V = "v1.1.0"
