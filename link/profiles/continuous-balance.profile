# A balance in stream (continuous output) mode, no query.
# Source: A&D and Kern balance manuals, standard data format:
# "ST,+00123.45  g" CR LF, or "    123.45 g" CR LF.
name = Continuous-output balance
format = line
line-end = any
