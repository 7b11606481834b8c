<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Compounds::QCompoundInputButton</name>
    <message>
        <source>No Map</source>
        <translation>맵 없음</translation>
    </message>
    <message>
        <source>Click to pick a Map (or drop a map).</source>
        <translation>클릭하여 맵 선택(또는 맵 놓기).</translation>
    </message>
    <message>
        <source>No Material</source>
        <translation>재질 없음</translation>
    </message>
    <message>
        <source>Click to pick a Material (or drop a material).</source>
        <translation>클릭하여 재질 선택(또는 재질 놓기).</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>잘라내기</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>복사</translation>
    </message>
    <message>
        <source>Paste (Copy)</source>
        <translation>붙여넣기(복사)</translation>
    </message>
    <message>
        <source>Paste (Instance)</source>
        <translation>붙여넣기(인스턴스)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>지우기</translation>
    </message>
</context>
</TS>
