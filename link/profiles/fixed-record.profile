# The default: 21 characters, the value at 7 to 13, the unit at 15 to 20, CR.
# Source: this program's own record, unchanged.
name = Fixed record
format = fixed
