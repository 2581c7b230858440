package e
import("")
func s(){t{{"",//
}}
for{(t{})()
{("")}}}