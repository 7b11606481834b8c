<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AlembicExportOptions</name>
    <message>
        <source>Alembic Export Options</source>
        <translation>Alembic 書き出しオプション</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>書き出し</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>アニメーション</translation>
    </message>
    <message>
        <source>Export Data</source>
        <translation>書き出しデータ</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>形式</translation>
    </message>
    <message>
        <source>Coordinate System</source>
        <translation>座標系</translation>
    </message>
    <message>
        <source>Export Hidden Geometry</source>
        <translation>非表示のジオメトリを書き出す</translation>
    </message>
    <message>
        <source>Samples per Frame:</source>
        <translation>フレームあたりのサンプル:</translation>
    </message>
</context>
</TS>
