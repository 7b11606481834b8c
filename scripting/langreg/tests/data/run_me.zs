-- run by zarnhost --run
print ("zarnscript ran " + (3 * 4) as string)
