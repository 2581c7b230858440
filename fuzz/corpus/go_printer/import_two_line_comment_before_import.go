import(""//(
g"fmt"/*
*/""//
g"fmt"/**/)