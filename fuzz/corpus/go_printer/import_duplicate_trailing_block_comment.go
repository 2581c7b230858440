package p
import(g"fmt"//(
g"fmt"/*
*/
)
