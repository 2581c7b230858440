package tp
