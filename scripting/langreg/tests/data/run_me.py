import sys
print("python ran run_me.py", sys.version_info[0])
