package a

const V = "v1.0.0"
