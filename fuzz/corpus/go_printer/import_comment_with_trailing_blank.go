package p
import(o"fmt"//line 
o"fmt"//
)
