# Lines of labelled values, "T1: 23.5 C T2: 24.0 C" or "T1=23.5"; the reading
# taken is the one after the label below (copy this file to take another).
# Source: the label:value text output of data loggers and thermometers.
name = Labelled values
format = line
line-end = any
label = T1
