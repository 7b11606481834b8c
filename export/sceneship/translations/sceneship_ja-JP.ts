<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>QVXCommuChannel</name>
    <message>
        <source>glTF export</source>
        <translation>glTF 書き出し</translation>
    </message>
</context>
</TS>
