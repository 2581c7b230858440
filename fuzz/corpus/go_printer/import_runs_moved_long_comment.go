// Packa{{{{{{{{{{{{{{{{{{{{{{{{{{JJJJJJJJJJJJJJJJJJJJJJJJJJJJJin
// +buiild linux,amdUUUUUUUUUUUUUUx// +build linux,am5 a4rddwJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJin
// +buil

// +build linup,am6 a4rddwJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJin
// +buiild linux,amdUUUUUUUUUUUUUUUUUUUin
// +buil

// +bUUUUUUUUUUUUUUUUUUUUUUUU66 darwin
// +buiComment{{{{{{{{{ge aldent Namanonncal layout.
package aligned

import (
o"fmt" // printing

	"os"// cdkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk *
	"os" // 



	"os"// cd *
	"os" // 

)