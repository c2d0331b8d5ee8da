# A handheld meter with a 14-character serial output, sent unasked.
# Source: handheld multimeter manuals' RS-232 data format:
# function, value and unit in 14 characters, "DC  -1.234   V" CR.
name = 14-character handheld meter
format = line
line-end = cr
