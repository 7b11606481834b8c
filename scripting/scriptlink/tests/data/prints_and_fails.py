# Runs in the host's Python: prints, then fails on its third line.
print("from the file")
1 / 0
