package p
import("t"//
g"f" /*
g ,*/
)
