# A balance asked for its weight with the MT-SICS level 0 command SI.
# Source: MT-SICS reference manual, command SI: "S S     100.00 g" CR LF for a
# stable weight, "S D" for a dynamic (unstable) one, logged with a flag only.
name = MT-SICS balance
format = line
line-end = any
stable = S S
unstable = S D
query = SI\r\n
every = 1000
timeout = 1000
