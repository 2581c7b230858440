// +build ignore

int m;
