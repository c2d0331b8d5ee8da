# A bench multimeter asked over RS-232 with the SCPI query READ?.
# Source: SCPI 1999 command reference (READ?) and the meters' RS-232 chapter:
# one reading per line in NR3 form, "+1.23456789E+00" CR LF; overload +9.9E+37.
name = SCPI multimeter
format = line
line-end = any
query = READ?\n
every = 1000
timeout = 1000
