package g
import.//
""