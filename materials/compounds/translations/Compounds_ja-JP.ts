<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Compounds::QCompoundInputButton</name>
    <message>
        <source>No Map</source>
        <translation>マップなし</translation>
    </message>
    <message>
        <source>Click to pick a Map (or drop a map).</source>
        <translation>クリックしてマップを選択（またはマップをドロップ）。</translation>
    </message>
    <message>
        <source>No Material</source>
        <translation>マテリアルなし</translation>
    </message>
    <message>
        <source>Click to pick a Material (or drop a material).</source>
        <translation>クリックしてマテリアルを選択（またはマテリアルをドロップ）。</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>切り取り</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Paste (Copy)</source>
        <translation>貼り付け（コピー）</translation>
    </message>
    <message>
        <source>Paste (Instance)</source>
        <translation>貼り付け（インスタンス）</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
</context>
</TS>
