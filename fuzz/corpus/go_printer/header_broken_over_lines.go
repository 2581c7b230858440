package r
type r e//
func D(interface{nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn})(){}