<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QVXCommuChannel</name>
    <message>
        <source>glTF export</source>
        <translation>glTF-Export</translation>
    </message>
</context>
</TS>
