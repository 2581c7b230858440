package p
import(""//kkkkkkkkkkkkkkk *
""//

"os"//*
"os"//
)
